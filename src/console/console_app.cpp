/*
 * Runs the client on a terminal. The constructor connects the session, dialogs, timers and bus
 * service to one event loop; Run loads the settings, opens the port and then reads commands until
 * the frame is closed. Typed commands go through Execute, and requests from the bus arrive through
 * the handlers given to m_bus, but both act on the same session in m_frame.m_socket. The quit
 * command and the end of input both go through m_frame.OnClose, which may have to ask the user or
 * wait for the session first.
 */
#include "console/console_app.h"

#include "console/about_text.h"
#include "console/console_help.h"
#include "log/monitor_log_file.h"
#include "platform/string_table.h"

#include <ctime>
#include <sstream>

ConsoleApp::ConsoleApp(const std::filesystem::path& profilePath, unsigned tickMs,
                       const std::vector<int>& handedOver)
    : m_timers(m_loop, tickMs), m_profile(profilePath),
      m_config(m_terminal, m_messageBox, m_settings,
               [this](int port) {
                   // The old port is closed before the new one is opened, so a changed setting
                   // takes effect without a restart.
                   m_frame.m_socket.Close();
                   m_frame.m_socket.OpenListenPort(static_cast<unsigned>(port));
               }),
      m_dialogs(m_loop, m_timers, m_terminal, m_messageBox, [this] { return m_config.Run(); }),
      m_bus({[this] { return ReadLoginStatus(m_frame.m_socket, m_endpoint.LocalPort()); },
             [this] {
                 // Posted instead of called, because the bus reply goes out after this handler
                 // returns and a dialog opened here would hold it back.
                 m_loop.Post([this] { m_frame.m_socket.OnLoginCommand(); });
                 return std::string();
             },
             [this] {
                 // The refusal is worked out now for the reply. Disconnect() tests again when the
                 // posted call runs, since the session may have ended in between.
                 std::string refusal = DisconnectRefusal(m_frame.m_socket);
                 if (refusal.empty()) {
                     m_loop.Post([this] { Disconnect(); });
                 }
                 return refusal;
             },
             [] {
                 return std::string("The terminal client has no monitor window: its monitor log is "
                                    "the terminal.");
             }}),
      m_strDocumentTitle(LoadString(IDS_MONITOR_TITLE)) {
    for (int fd : handedOver) {
        m_endpoint.HandOver(fd);
    }
    m_timers.SetTickHandler([this](unsigned id) { m_frame.OnTimer(id); });
    m_window.SetCloseHandler([this] { m_frame.OnClose(); });
    // The loop gets a function instead of a number because reopening the port can change the
    // descriptor.
    m_loop.Watch([this] { return m_endpoint.Descriptor(); }, [this] { ReceiveDatagram(); });
    m_loop.Watch([this] { return m_lookup.Descriptor(); }, [this] { m_lookup.OnReadable(); });
}

void ConsoleApp::ReceiveDatagram() {
    unsigned char buffer[KOV_MAX_DATAGRAM];
    UdpAddress sender;
    const int length = m_endpoint.ReceiveFrom(buffer, sizeof buffer, &sender);
    // A negative length means that nothing was received; an empty datagram has length 0 and is
    // still passed on. The buffer lives on this stack frame, so its pointer is valid only during
    // the call.
    if (length >= 0) {
        m_frame.m_socket.OnDatagram(buffer, static_cast<size_t>(length), sender);
    }
}

// Returns 0 after an ordinary quit and 128 plus the signal number otherwise, for example 143 after
// SIGTERM, which is 15.
int ConsoleApp::Run() {
    // Comes first because the listening port opened below is one of the settings.
    m_settings.LoadSettings();
    // The frame comes up with the tray icon in the not-authenticated state.
    m_window.ChangeIcon(IDI_NOT_AUTHENTICATED);
    m_frame.m_socket.OpenListenPort(static_cast<unsigned>(m_settings.m_nListenPort));
    if (!m_settings.System().ReadNotice().empty()) {
        m_log.AddText(m_settings.System().ReadNotice(), STYLE_NORMAL);
    }
    for (const std::string& error : {m_settings.System().LoadError(), m_settings.LoadError()}) {
        if (!error.empty()) {
            m_log.AddText("Error: " + error, STYLE_RED);
        }
    }
    // Started after the port is open, so the first snapshot the service takes can hold the port
    // really in use.
    StartBusService();
    m_terminal.Print("Type help for the commands.");

    while (!m_window.FrameClosed()) {
        std::optional<std::string> line = m_terminal.Ask("kovlogin> ");
        // The frame can close while the prompt is waiting; whatever Ask returned then is dropped.
        if (m_window.FrameClosed()) {
            break;
        }
        if (!line) {
            // The loop goes on afterwards, so a user who declines to quit gets the prompt again.
            QuitAtEndOfInput();
            continue;
        }
        Execute(*line);
    }
    // Ended by a signal, the exit status says so as the shell's would.
    return m_terminal.QuitSignal() == 0 ? 0 : 128 + m_terminal.QuitSignal();
}

void ConsoleApp::StartBusService() {
    std::string why;
    if (!m_bus.Start(&why)) {
        // Without a session bus (a server, an SSH login) there is nobody to tell.
        if (!why.empty()) {
            m_terminal.Print("(kovlogin status and wait do not see this client: " + why + ".)");
        }
        return;
    }
    // Watched only once Start has succeeded. If the bus goes away later, Descriptor() returns -1
    // and both watches have nothing left to look at.
    m_loop.Watch([this] { return m_bus.Descriptor(); }, [this] { m_bus.Process(); });
    m_loop.WatchWritable([this] { return m_bus.WantsToWrite() ? m_bus.Descriptor() : -1; },
                         [this] { m_bus.Process(); });
    // Publishing just before the loop sleeps gathers the changes of one round into a single
    // signal.
    m_loop.SetBeforeWait([this] { m_bus.Publish(); });
}

void ConsoleApp::Execute(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string argument;
    // The rest of the line stays whole, so "save my log.txt" gives the name "my log.txt". With no
    // further word the argument stays empty, and SaveLog asks for a name.
    std::getline(words >> std::ws, argument);

    if (command.empty()) {
        return;
    }
    if (command == "login") {
        m_frame.m_socket.OnLoginCommand();
    } else if (command == "disconnect") {
        Disconnect();
    } else if (command == "config") {
        m_config.Run();
    } else if (command == "save") {
        SaveLog(argument);
    } else if (command == "about") {
        m_terminal.Print(AboutText());
    } else if (command == "help") {
        m_terminal.Print(CommandHelp());
    } else if (command == "quit" || command == "exit") {
        m_frame.OnClose();
    } else {
        m_terminal.Print("Unknown command \"" + command + "\"; help lists the commands.");
    }
}

void ConsoleApp::Disconnect() {
    // What the login dialog's Disconnect button does, and only when it would be enabled.
    const std::string refusal = DisconnectRefusal(m_frame.m_socket);
    if (!refusal.empty()) {
        m_terminal.Print(refusal);
        return;
    }
    m_frame.m_socket.Disconnect(DISCONNECT_BUTTON);
}

void ConsoleApp::SaveLog(const std::string& path) {
    if (path.empty()) {
        m_terminal.Print("save needs a file name: save FILE");
        return;
    }
    std::error_code error;
    // This overload reports failure through `error` and does not throw for it. In /home/u the path
    // "logs/../a.txt" becomes "/home/u/a.txt", a name that stays valid in the title and profile
    // whatever the current directory.
    const std::string target = std::filesystem::absolute(path, error).lexically_normal().string();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string content =
        FormatLogFile(m_log.Model().Entries(), m_strDocumentTitle, target, local);
    std::string reason;
    // `error` is tested first, so nothing is written when the path could not be made absolute. In
    // that case `reason` is still empty and the message is made from `error`.
    if (error || !WriteLogFile(target, content, reason)) {
        ReportSaveFailure(m_log, m_messageBox, error ? path + ": " + error.message() : reason);
        return;
    }
    // The title and the remembered directory change only after a successful write; a failed save
    // leaves both as they were.
    m_strDocumentTitle = SavedDocumentTitle(m_strDocumentTitle, target);
    m_profile.WriteString("TEXT_VIEW", "TxtPath", SaveDirectoryOf(target));
    m_terminal.Print("(The log was saved to " + target + ".)");
}

void ConsoleApp::QuitAtEndOfInput() {
    if (!m_terminal.InputEnded()) {
        // Ctrl+D on a terminal: the user is still there to answer the question.
        m_frame.OnClose();
        return;
    }
    // A closed pipe or a signal asked to quit and can answer nothing more: its quit goes ahead,
    // and the loop runs until the session has ended it (the router's confirmation or the 5 s
    // wait).
    m_messageBox.SetAnswerWithoutInput(IDYES);
    m_frame.OnClose();
    // Set back as soon as the quit question is answered, so a question that comes up while the
    // session ends gets No and not Yes.
    m_messageBox.SetAnswerWithoutInput(IDNO);
    // Returning before the frame is closed would send Run back to a prompt whose input has already
    // ended.
    m_loop.RunUntil([this] { return m_window.FrameClosed(); });
}
