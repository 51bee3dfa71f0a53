#pragma once

#include "platform/LoginDatabase.h"
#include "platform/ShortText.h"

#include <functional>
#include <optional>

class DirectoryHandle;
class PlanFile;

// Looks a login name up; nothing when there is no such login.
using LoginLookup = std::function<std::optional<LoginEntry>(const QByteArray &name)>;

// The plans of a host with many users: a request for a login of the password
// database is answered with that login's ~/.plan, and a plan of the server
// directory named after a login only when that login owns it. Whatever holds
// a plan back, the answer is the one for a name nobody has, so a client learns
// neither which rule held it nor whether the login exists.
//
// A login's ~/.plan is served when
// - the home (the path the database gives, links in it followed) is a
//   directory owned by the login that others may pass through (o+x), and
//   holds no .nofinger of any kind, which opts the login out altogether;
// - .plan in it is, by the server directory's link rule (PlanFile), a regular
//   file or a link to one whose link and target are both the login's, owned by
//   the login, readable by others and writable by nobody but its owner.
// Every judgement is made on the descriptors that are then read: the home is
// held open while its .nofinger and .plan are looked up in it.
class HomePlans
{
public:
    explicit HomePlans(LoginLookup lookup = findLogin);

    // Opens into plan the answer to a completed request whose plan of the
    // server directory is planPath (RequestReader::PlanFilePath; empty when
    // the request names no plan file), that directory's handle kept in
    // directory. False when there is no file to send.
    bool open(const ShortText &request, const ShortText &planPath, DirectoryHandle &directory,
        PlanFile &plan) const;

private:
    enum class HomeAnswer { Served, OptedOut, NoPlan };
    static HomeAnswer openHomePlan(const LoginEntry &login, PlanFile &plan);

    LoginLookup m_lookup;
};
