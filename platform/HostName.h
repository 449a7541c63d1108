#pragma once

#include <QString>
#include <functional>

namespace qlm {

struct ShellResult {
    bool ok = false; // ran and exited with status 0
    QString output;
};

// Runs one command line through /bin/sh and waits for it.
using ShellRunner = std::function<ShellResult(const QString &commandLine)>;
ShellResult runShellCommand(const QString &commandLine);

namespace HostName {
// Asked first; a bare name gets ".local" appended.
inline constexpr char HostNameCommand[] = "hostname";
// Asked when the first fails: the IPv4 address of the default route's interface.
inline constexpr char RouteAddressCommand[] =
    "ip -4 route show default | awk '{print $5; exit}' | xargs -r -I % ip -4 -o addr show dev % "
    "| awk '{split($4, a, \"/\"); print a[1]; exit}'";

// The name the program gives in its SMTP greeting; empty when neither
// command answers.
QString lookUp(const ShellRunner &shell);
} // namespace HostName

} // namespace qlm
