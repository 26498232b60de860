/*
 * Runs the backend server until a stop signal, or does one short job and exits: an admin command,
 * the usage text or the version. For the server, the order is options, log format, signal mask,
 * open files limit, start, wait, stop. The exit code is 2 for bad options, 1 when the start throws
 * and 0 after a normal stop; an admin command supplies its own.
 */
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "build_version.h"
#include "platform/clock.h"
#include "server/admin_commands.h"
#include "server/backend_server.h"
#include "server/server_log.h"
#include "server/settings/server_options.h"
#include "server/transport/process_resources.h"

int main(int argc, char** argv) {
    using namespace kelvaro::server;
    std::vector<std::string> args(argv + 1, argv + argc);
    // What the server and the operator tool create (the data folder, the database) is for this
    // user only.
    umask(077);
    kelvaro::SystemClock clock;
    // Only the first argument selects the admin tool; the words after it are passed on without
    // "admin" itself.
    if (!args.empty() && args[0] == "admin") {
        return run_admin_command({args.begin() + 1, args.end()}, clock, std::cout, std::cerr);
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << SERVER_USAGE;
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::cout << "kelvaro-server " << kelvaro::GAME_VERSION << "\n";
        return 0;
    }
    ServerOptions options;
    try {
        options = parse_server_options(args);
    } catch (const UsageError& error) {
        std::cerr << "kelvaro-server: " << error.what() << "\n" << SERVER_USAGE;
        return 2;
    }

    // Set before the first log event below, so that one already has the chosen format.
    set_server_log_format(options.log_format);

    // Block the stop signals before any thread starts, so only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // New threads inherit this mask, so it has to be in place before the server is built and
    // started.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Writing to a connection the other side has closed then fails with EPIPE instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Every connection is a descriptor: take all the system allows this process.
    const OpenFilesLimit files = raise_open_files_limit();
    server_log_event(LogLevel::Info, "open_files_limit",
                     {{"before", std::to_string(files.before)}, {"now", std::to_string(files.now)}},
                     files.now == files.before
                         ? "open files limit " + std::to_string(files.now)
                         : "open files limit raised from " + std::to_string(files.before) + " to " +
                               std::to_string(files.now));

    BackendServer server(options, clock);
    try {
        server.start();
    } catch (const std::exception& error) {
        server_log_event(LogLevel::Error, "start_failed", {{"error", error.what()}},
                         std::string("cannot start: ") + error.what());
        return 1;
    }
    std::cout << "kelvaro-server listening on " << server.address() << " (WebSocket /ws, data "
              << options.data_dir.string() << (server.uses_tls() ? ", TLS" : "") << ")"
              << std::endl;

    int received = 0;
    // A stop signal that came during the start has stayed pending, so sigwait returns at once and
    // the server shuts down in the usual way.
    sigwait(&stop_signals, &received);
    // The set holds just these two signals, so anything other than SIGINT is SIGTERM.
    const std::string signal_name = received == SIGINT ? "SIGINT" : "SIGTERM";
    server_log_event(LogLevel::Info, "stopping", {{"signal", signal_name}},
                     "stopping on " + signal_name);
    server.stop();
    std::cout << "kelvaro-server stopped" << std::endl;
    return 0;
}
