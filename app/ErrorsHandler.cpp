/*
 * Turns integer error codes into fixed message texts by searching two compile-time tables, one for
 * socket and networking-stack codes and one for HTTP status codes. Both public functions hand
 * their table to the same lookup template, which does a binary search on the code. The tables are
 * checked at compile time to be strictly ascending, so a new entry placed out of order, or a
 * repeated code, stops the build instead of breaking the search. An unknown code gives an empty
 * string instead of an error.
 */
#include "app/ErrorsHandler.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace qlm::ErrorsHandler {

namespace {

// One table row: the code used as the search key and a string literal with static storage, so the
// pointer stays valid for the life of the program.
struct Entry {
    int code;
    const char *text;
};

// Compares codes only; std::lower_bound and the sortedness check both use it, so the text never
// affects ordering.
constexpr bool byCode(const Entry &a, const Entry &b) { return a.code < b.code; }

// Our own socket codes (100-104) and the classic networking stack's codes.
// "(?\?)" is spelled with an escape so it never reads as a trigraph.
constexpr Entry kOTErrors[] = {
    {-3285, "kOTPortLostConnectionErr (?\?)."},
    {-3284, "kOTUserRequestedErr (?\?)."},
    {-3283, "kOTConfigurationChangeErr (?\?)."},
    {-3282, "kOTBadConfigurationErr (?\?)."},
    {-3281, "kOTPortWasRejectErr (?\?)."},
    {-3280, "kOTPortHasDiedErr (?\?)."},
    {-3279, "kOTClientNotInitedt (?\?)."},
    {-3278, "kENOMSGErr (?\?)."},
    {-3277, "kERSCHErr (?\?)."},
    {-3276, "kENINPROGRESSErr (?\?)."},
    {-3275, "kENODATAErr (?\?)."},
    {-3274, "kENOSTRErr (?\?)."},
    {-3273, "kECANCELErr (?\?)."},
    {-3272, "kEBADMSGErr (?\?)."},
    {-3271, "kENOSRErr (?\?)."},
    {-3270, "kETIMEErr (?\?)."},
    {-3269, "kEPROTOErr (?\?)."},
    {-3264, "No route to host."},
    {-3263, "Host is down."},
    {-3260, "Connection refused (!!)."},
    {-3259, "Connection timed out (!!)."},
    {-3258, "Too many references (?\?)."},
    {-3257, "Can't send after socket shutdown."},
    {-3256, "Socket is not connected."},
    {-3255, "Socket is already connected."},
    {-3254, "No buffer space available."},
    {-3253, "Connection reset by peer (!!)."},
    {-3252, "Software caused connection to abort (!!)."},
    {-3251, "Network dropped connection on reset (!!)."},
    {-3250, "Network is unreachable (!!)."},
    {-3249, "Network is down (!!)."},
    {-3248, "Can't assign requested address (?\?)."},
    {-3247, "Address already in use."},
    {-3244, "Operation not supported on socket (?\?)."},
    {-3243, "Socket type not supported (?\?)."},
    {-3242, "Protocol not supported."},
    {-3241, "Protocol not available."},
    {-3240, "Protocol wrong type for socket."},
    {-3239, "Message too long (?\?)."},
    {-3238, "Destination address required."},
    {-3237, "Socket operation on non-socket (?\?)."},
    {-3236, "kEALREADyErr (?\?)."},
    {-3234, "Call would block, so was aborted (?\?)."},
    {-3233, "Message size too large for stream (!!)."},
    {-3231, "Broken pipe.  Try again."},
    {-3224, "Not a character device (?\?)."},
    {-3221, "Invalid argument."},
    {-3218, "No such device."},
    {-3216, "Open Transport duplicate found."},
    {-3215, "Device/resource busy."},
    {-3213, "Bad address."},
    {-3212, "Permission denied (!!)."},
    {-3211, "Open Transport is out of memory."},
    {-3210, "General error - try again."},
    {-3208, "Bad file number."},
    {-3205, "You do not have internet access."},
    {-3204, "Input/Output error."},
    {-3203, "Interrupted systems service."},
    {-3202, "No such resource."},
    {-3201, "Open Transport cannot be found."},
    {-3200, "Permission denied."},
    {-3180, "Command cancelled."},
    {-3179, "Synchronus call at interrupt time."},
    {-3178, "Unspecified provider error."},
    {-3177, "kOTQFullErr"},
    {-3176, "kOTResAddressErr"},
    {-3175, "kOTResQlenErr"},
    {-3174, "Tried to accept on incompatible endpoint."},
    {-3173, "Accept failed because of pending listen."},
    {-3172, "Address requested is already in use."},
    {-3171, "Bind to an in-use addr with qlen > 0."},
    {-3170, "Bad endpoint name supplied."},
    {-3169, "Bad structure type request for OTAlloc."},
    {-3168, "State is changing."},
    {-3167, "Command is not supported."},
    {-3166, "No orderly release indication available."},
    {-3165, "Bad flag value supplied."},
    {-3164, "No data error indication available."},
    {-3163, "No disconnect indication available."},
    {-3162, "No data available."},
    {-3161, "Provider is flow-controlled."},
    {-3160, "Passed buffer not big enough."},
    {-3159, "Illegal amount of data specified."},
    {-3158, "A sequence error occured."},
    {-3157, "A system error occured."},
    {-3156, "Sequence specified does not exist."},
    {-3155, "Call issued in wrong state."},
    {-3154, "No address was specified."},
    {-3153, "Bad provider reference."},
    {-3152, "Missing access permission."},
    {-3151, "Incorrect setup."},
    {-3150, "Invalid address."},
    {100, "Open Transport is not installed."},
    {101, "Error opening connection."},
    {102, "Connection dropped."},
    {103, "Address invalid."},
    {104, "Connection dropped."},
};

// Codes 0, 100 and 200 share one text. Only codes must be unique, not texts.
constexpr Entry kHTTPErrors[] = {
    {0, "Ok - Continue..."},
    {100, "Ok - Continue..."},
    {101, "Switching Protocols"},
    {200, "Ok - Continue..."},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Moved Temporarily"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
};

// The lookup is a binary search, so both tables must stay sorted by code
// with no code twice.
constexpr bool strictlySorted(const Entry *first, const Entry *last)
{
    // adjacent_find stops at the first neighbour pair whose left code is not smaller than the
    // right one. In {…, 404, 404, …} or {…, 410, 405, …} it returns that pair instead of last, and
    // the check fails.
    return std::adjacent_find(first, last, [](const Entry &a, const Entry &b) { return !byCode(a, b); }) == last;
}
// A failure here is a compile error that points at the unsorted table.
static_assert(strictlySorted(std::begin(kOTErrors), std::end(kOTErrors)));
static_assert(strictlySorted(std::begin(kHTTPErrors), std::end(kHTTPErrors)));

// N is deduced from the array reference, so std::begin and std::end know each table's length
// without a separate count.
template <std::size_t N>
QString lookup(const Entry (&table)[N], int code)
{
    // The probe Entry carries only the code; its null text is never read because byCode compares
    // codes. For HTTP code 404 the search lands on {404, "Not Found"}. For 399 it lands on 400.
    const auto it = std::lower_bound(std::begin(table), std::end(table), Entry{code, nullptr}, byCode);
    // Covers both misses: a code above every entry (end) and a gap such as 399, where the first
    // larger entry has a different code.
    if (it == std::end(table) || it->code != code)
        return {};
    // The table texts are plain ASCII literals, so decoding them as Latin-1 gives the same
    // characters.
    return QString::fromLatin1(it->text);
}

} // namespace

QString OTError(int code)
{
    // Codes 100 to 104 resolve here to the socket texts. The same numbers passed to HTTP_Error
    // give HTTP texts, so the caller must choose the right function.
    return lookup(kOTErrors, code);
}

QString HTTP_Error(int code)
{
    return lookup(kHTTPErrors, code);
}

} // namespace qlm::ErrorsHandler
