#pragma once

#include <memory>

// Re-entry is the norm in this layer: event handlers and nested loops run in
// the middle of its operations, and may free the object the operation belongs
// to. An object holds a TLifeline; an operation takes a TLifeWatch before any
// call that can run a handler and checks it before touching the object again.
using TLifeWatch = std::weak_ptr<const char>;

class TLifeline
{
public:
    TLifeline() = default;
    TLifeline(const TLifeline &) { }
    TLifeline &operator=(const TLifeline &) { return *this; }

    TLifeWatch watch() const { return m_token; }
    // Marks the owner as gone at the start of its destruction.
    void end() { m_token.reset(); }

private:
    std::shared_ptr<const char> m_token = std::make_shared<const char>('\0');
};

inline bool alive(const TLifeWatch &watch)
{
    return !watch.expired();
}
