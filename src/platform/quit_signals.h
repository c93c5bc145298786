// Ctrl+C, SIGTERM and SIGHUP turned into a readable descriptor for the program's event loop, so
// that the program ends in its own time: an authenticated session is disconnected first. A
// second signal, for a router that does not answer, ends the program at once.
#pragma once

class QuitSignals {
public:
    // Installs the handlers; one object at a time in a program. `beforeDefaultAction` runs in
    // the handler of a second signal, before the signal's default action ends the program: it
    // must be async-signal-safe.
    explicit QuitSignals(void (*beforeDefaultAction)() = nullptr);
    // The default actions come back.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Readable once a signal has come; -1 when the descriptor could not be made (the signals
    // then keep their default actions).
    int Descriptor() const { return m_pipe[0]; }
    // Empties the descriptor. The signal that came first; 0 while none has.
    int Take();
    // Ends the program as the signal's default action does, `beforeDefaultAction` first.
    static void EndAtOnce(int signalNumber);

private:
    int m_pipe[2] = {-1, -1};
};
