#include "sockets/SockErrors.h"

#include "platform/SocketsLib.h"

#include <QByteArray>

#include <map>

namespace {

// The program's table of error texts. The numbers and the wording (its
// spelling included) are what users and their scripts have always seen.
const std::map<int, const char *> &textTable()
{
    static const std::map<int, const char *> table = {
        {0, "No Error"},
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation, already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Bad protocol option"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10049, "Can't assign requested address"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Net dropped connection or reset"},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references, can't splice"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No Route to Host"},
        {10066, "Directory not empty"},
        {10067, "Too many processes"},
        {10068, "Too many users"},
        {10069, "Disc Quota Exceeded"},
        {10070, "Stale NFS file handle"},
        {10071, "Too many levels of remote in path"},
        {10091, "Network SubSystem is unavailable"},
        {10092, "WINSOCK DLL Version out of range"},
        {10093, "Successful WSASTARTUP not yet performed"},
        {11001, "Host not found"},
        {11002, "Non-Authoritative Host not found"},
        {11003, "Non-Recoverable errors: FORMERR, REFUSED, NOTIMP"},
        {11004, "Valid name, no data record of requested type"},
        {20001, "Error %d (%s) finding address for host"},
        {20002, "Error %d (%s) calling WSAAsyncGetHostByAddr"},
        {20003, "Error %d (%s) calling WSAAsyncGetHostByName"},
        {20004, "Error %d (%s) calling WSAAsyncGetServByName"},
        {20005, "Error %d (%s) calling WSAAsyncGetServByPort"},
        {20006, "Error %d (%s) finding host for address"},
        {20007, "Error %d (%s) Binding Socket"},
        {20008, "Error %d (%s) connecting"},
        {20009, "Error %d (%s) creating new socket"},
        {20010, "Error %d (%s) calling getpeername"},
        {20011, "Error %d (%s) calling getsockname"},
        {20012, "Error %d (%s) getting # of bytes in Receive Buffer"},
        {20013, "Error %d (%s) listining"},
        {20014, "Error %d (%s) recieving"},
        {20015, "Error %d (%s) sending"},
        {20016, "Error %d (%s) starting up WinSock"},
        {20017, "No address specified"},
        {20018, "Socket not open"},
        {20019, "Can't do reverse lookup on address 0.0.0.0"},
        {20020, "Socket Already opened"},
    };
    return table;
}

// The stored text of a number, read as into a 255-byte buffer (254 characters).
ShortText storedText(int code)
{
    const auto &table = textTable();
    const auto it = table.find(code);
    // Empty means "not listed" to ErrorText, so an entry with an empty text would be reported as
    // an unknown number.
    return it == table.end() ? ShortText() : ShortText(it->second).cutTo(254);
}

// Gives the index of the '%', or -1. Setting bit 0x20 turns a capital into its small letter ('D'
// 0x44 becomes 'd' 0x64), so %D counts too, but kind itself must be passed in lower case.
qsizetype findPlaceholder(const QByteArray &text, char kind, qsizetype from = 0)
{
    for (qsizetype i = from; i + 1 < text.size(); ++i) {
        if (text.at(i) == '%' && (text.at(i + 1) | 0x20) == kind)
            return i;
    }
    return -1;
}

// Fills the placeholders in the order they stand with the values in the order given.
QByteArray fill(const QByteArray &format, const QByteArray &first, const QByteArray &second)
{
    QByteArray out;
    const QByteArray values[2] = {first, second};
    int used = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // The length is tested before the letter because at(i + 1) must stay inside the text; a
        // '%' at the very end is copied as it is.
        const bool placeholder = format.at(i) == '%' && i + 1 < format.size()
            && ((format.at(i + 1) | 0x20) == 'd' || (format.at(i + 1) | 0x20) == 's');
        // Only two values exist, so a third placeholder stays as written. Values go straight to
        // out and are not scanned again, so a '%' inside one is not taken for a placeholder.
        if (placeholder && used < 2) {
            out += values[used++];
            ++i;
        } else {
            out += format.at(i);
        }
    }
    return out;
}

} // namespace

ShortText ErrorText(int Code)
{
    // Returns before the table is read, so 0 gives an empty text and not "No Error".
    // SockErrorMessage relies on this: with operation 0 its message is the error's text alone.
    if (Code == 0)
        return ShortText();
    const ShortText text = storedText(Code);
    if (!text.isEmpty())
        return text;
    return ShortText(QByteArray("Unknown Error ") + QByteArray::number(Code));
}

ShortText SockErrorMessage(int Error, int Operation)
{
    const ShortText opText = ErrorText(Operation);
    if (opText.isEmpty())
        return ErrorText(Error);
    const QByteArray &format = opText.bytes();
    const qsizetype d = findPlaceholder(format, 'd');
    const qsizetype s = findPlaceholder(format, 's');
    // Texts such as 20017, "No address specified", have no gap, and the error number is then left
    // out of the message.
    if (d < 0 && s < 0)
        return opText;
    const QByteArray number = QByteArray::number(Error);
    const QByteArray text = ErrorText(Error).bytes();
    // fill goes by position, so the values must be passed in the order their placeholders stand.
    // For (10061, 20008) %d is at 6 and %s at 10, which gives "Error 10061 (Connection refused)
    // connecting".
    if (d >= 0 && (s < 0 || d < s))
        return ShortText(fill(format, number, text));
    return ShortText(fill(format, text, number));
}

void RaiseSockError(int Error, int Operation)
{
    throw ESockError(SockErrorMessage(Error, Operation), Error);
}

bool isPeerFault(int Error)
{
    using namespace SocketsLib;
    return Error == WSAECONNRESET || Error == WSAECONNABORTED || Error == WSAESHUTDOWN
        || Error == WSAENETRESET || Error == WSAENOTCONN;
}

// fill is not run here, so an operation text with %d or %s would keep those marks in the message.
void RaiseSockText(int Operation)
{
    throw ESockError(ErrorText(Operation));
}
