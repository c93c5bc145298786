// The whole session engine under a script read from the input (see session_script.h): router
// datagrams, made by a router model that answers the client's challenges when the script says so,
// raw datagrams, the user's answers inside boxes and dialogs, commands and timer ticks. It checks
// what must hold whatever arrives:
//   - no box or dialog opens inside one of its own kind, and the modal nesting stays bounded;
//   - nothing goes to anyone but the session's peer, except a busy refusal to the router that
//     asked, and a login response only to the router whose request it answers;
//   - credentials are sealed only with the key of a router the user trusted (router A from the
//     start, or one the user said Yes to).
#include "session_script.h"

#include "dialogs/login_dlg.h"
#include "dialogs/new_pin_dlg.h"
#include "dialogs/pin_mode_dlg.h"
#include "dialogs/session_dialog_models.h"
#include "dialogs/session_dialog_views.h"
#include "dialogs/show_pin_dlg.h"
#include "platform/host_lookup.h"
#include "platform/ipv4_address.h"
#include "platform/platform_services.h"
#include "platform/socket_errors.h"
#include "session/main_frame.h"
#include "settings/login_settings.h"
#include "settings/profile_file.h"
#include "support/openssl_des.h"
#include "support/openssl_md5.h"
#include "support/openssl_rsa.h"
#include "support/router_datagram.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace session_script;
using Bytes = std::vector<unsigned char>;

constexpr unsigned kListenPort = 5656;
// Boxes and dialogs count together in Modal; the sixth run inside the others ends the process.
constexpr int kMaxModalDepth = 5;

// Aborting, rather than returning, is what makes the fuzzer keep the input as a crash.
[[noreturn]] void Violated(const char* what) {
    std::fprintf(stderr, "fuzz_session: invariant violated: %s\n", what);
    std::abort();
}

// Reads the fuzzer's bytes in order without copying them, so the buffer must outlive the object.
// Past the end Byte gives 0, which lets a step begun near the end finish; loops therefore have to
// test Done themselves.
class Script {
public:
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Done() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Takes one byte for the length, 0 to 39, then one for each character, from '0' (48) to 'z'
    // (48 + 74). A byte of 85 gives 85 % 75 = 10 and so ':'.
    std::string Text() {
        const size_t length = Byte() % 40;
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            text += static_cast<char>('0' + Byte() % 75);
        }
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The three routers' key pairs, made once.
const OpenSslRsaKey& RouterKey(int index) {
    // Valid for 0 to 2. A delivery's keyIndex may be 3, for no key at all, and has to be tested
    // before it is used here.
    static const OpenSslRsaKey keys[3];
    return keys[index];
}

UdpAddress SenderAddress(int sender) {
    switch (sender) {
    case ROUTER_A:
        return {0x0A000001, 5001};
    case ROUTER_B:
        return {0x0A000002, 5002};
    case STRANGER:
        return {0x0A000003, 5003};
    default:
        return {0x0A000009, kListenPort};
    }
}

// What a client's sealed credentials open to with one of the routers' private keys.
std::optional<Bytes> OpenSeal(const Bytes& sealed, int keyIndex) {
    RsaBlock block{};
    // Copies 64 bytes unasked: CheckSeal has made sure of the length before it calls.
    std::memcpy(block.data(), sealed.data(), 64);
    if (!(block < RouterKey(keyIndex).Modulus())) {
        return std::nullopt; // sealed with another key: too big for this one
    }
    const RsaBlock plain = RouterKey(keyIndex).PrivateRaw(block);
    // The plain block must have the form of PKCS #1 type 2: 0, 2, padding without a zero, a zero,
    // then the message. Another router's key leaves bytes that hardly ever look like that, which
    // is how CheckSeal finds the right key.
    if (plain[0] != 0 || plain[1] != 2) {
        return std::nullopt;
    }
    size_t at = 2;
    while (at < 64 && plain[at] != 0) {
        ++at;
    }
    // The padding starts at index 2 and has at least 8 bytes, so the separating zero cannot stand
    // before index 10. Reaching 64 means there was no separator.
    if (at < 10 || at == 64) {
        return std::nullopt;
    }
    return Bytes(plain.begin() + static_cast<long>(at) + 1, plain.end());
}

// One attribute of a client datagram (4-byte header, then tag, length, value); empty when absent.
Bytes Attribute(const Bytes& datagram, uint8_t tag, size_t from = 4) {
    // Steps from attribute to attribute by the length byte: one at 4 with 8 bytes of value puts
    // the next at 4 + 2 + 8 = 14. A length that runs past the end stops the search. The first
    // match wins, and an attribute with an empty value looks the same as an absent one.
    for (size_t at = from; at + 2 <= datagram.size();) {
        const size_t length = datagram[at + 1];
        if (at + 2 + length > datagram.size()) {
            break;
        }
        if (datagram[at] == tag) {
            return Bytes(datagram.begin() + static_cast<long>(at) + 2,
                         datagram.begin() + static_cast<long>(at + 2 + length));
        }
        at += 2 + length;
    }
    return {};
}

// The keyed digest appended: MD5 over MD5 of the datagram and the key.
Bytes Digested(const Bytes& datagram, const Bytes& key) {
    // 16 bytes of the first digest and 8 of the key, so the key passed must have at least 8 bytes.
    unsigned char keyed[24];
    OpenSslMd5(datagram.data(), datagram.size(), keyed);
    std::memcpy(keyed + 16, key.data(), 8);
    Bytes digested = datagram;
    digested.push_back(ATTR_DIGEST);
    digested.push_back(16);
    // The room is made before data() is asked for, since growing may move the buffer. The inner
    // digest was taken earlier, over the datagram without this attribute.
    digested.resize(digested.size() + 16);
    OpenSslMd5(keyed, sizeof keyed, digested.data() + digested.size() - 16);
    return digested;
}

Bytes Des(const Bytes& key, Bytes data, bool encrypt) {
    // Fills up with zeros to whole 8-byte blocks: 4 bytes become (4 + 7) / 8 * 8 = 8, while 16
    // stay 16. The data is a copy, so the caller's bytes stay as they were.
    data.resize((data.size() + 7) / 8 * 8, 0);
    OpenSslDesEcb(key.data(), data.data(), data.size(), encrypt);
    return data;
}

// The desktop, the network and the routers of one run.
class Run : public IWindowTimers,
            public IMessageBox,
            public ISessionDialogViews,
            public ITrayIcon,
            public IMainWindow,
            public IMonitorLog,
            public ILoginNotifier,
            public IHostLookup,
            public IDatagramTransport {
public:
    Run(Script& script, const std::filesystem::path& profilePath)
        : m_script(script), m_profile(profilePath), m_settings(m_profile) {
        // The input's first byte sets up the run; what follows is steps and their operands.
        const uint8_t configuration = m_script.Byte();
        m_settings.m_nListenPort = kListenPort;
        m_settings.m_strCentralSite =
            configuration & CENTRAL_SITE_BY_NUMBER ? "10.0.0.9" : "central.test";
        if (configuration & ROUTER_A_TRUSTED) {
            // The address is the one SenderAddress gives router A, and the key is its real
            // modulus. Index 0 must enter m_trustedKeys as well, or CheckSeal would report
            // credentials rightly sealed for router A.
            m_settings.m_routerList.Append({"R-A", "R-A", "SN-A", "10.0.0.1", ModulusHex(0)});
            m_trustedKeys.insert(0);
        }
        m_frame = std::make_unique<CMainFrame>(m_services, m_settings);
        m_frame->m_socket.OpenListenPort(kListenPort);
    }

    // Left to the members' own order, those declared after m_frame, such as m_timers, would be
    // gone before it. Resetting it here keeps them alive for calls the frame may make on its way
    // out.
    ~Run() override {
        // The frame goes before the services it holds references to.
        m_frame.reset();
    }

    // The outermost loop. A step may open a box or dialog, whose Modal loop then goes on reading
    // steps from the same script before this one gets its turn again. Each step takes at least one
    // byte, so the loop ends.
    void Play() {
        while (!m_script.Done() && !m_bClosed) {
            Step(static_cast<uint8_t>(m_script.Byte() % STEP_COUNT));
        }
    }

private:
    // What is known of a datagram while the client handles it; MessageBox and CheckSend judge the
    // client's reaction by the innermost one.
    struct Delivery {
        UdpAddress sender;
        bool loginRequest;
        int keyIndex; // of a login request: 0..2 the routers' keys, 3 none that seals
    };

    // IWindowTimers
    unsigned SetTimer(unsigned id, unsigned) override {
        // The interval is dropped: every armed timer is due once in each round of a TICK step.
        // Arming an id again changes nothing.
        m_timers.insert(id);
        return id;
    }
    void KillTimer(unsigned id) override { m_timers.erase(id); }

    // IMessageBox
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        const bool question = (type & 0x000F) == MB_YESNO;
        // The kind is caption and text together, so boxes that differ in either may lie inside one
        // another.
        const std::string kind = caption + "\n" + text;
        if (m_openBoxes.count(kind) != 0) {
            Violated("a box opened inside a box of its own kind");
        }
        m_openBoxes.insert(kind);
        // The box runs the script while it is up, so datagrams, timers and commands can reach the
        // client again before this call returns.
        std::optional<int> answer = Modal([&]() -> std::optional<int> {
            const bool first = m_script.Byte() == ANSWER_FIRST;
            return question ? (first ? IDYES : IDNO) : IDOK;
        });
        m_openBoxes.erase(kind);
        // Without an answer, because the input ended or the frame closed, a question counts as No.
        // Trust is thus given by an explicit Yes alone.
        const int result = answer.value_or(question ? IDNO : IDOK);
        if (caption == "Warning" && question && result == IDYES) {
            // The trust question: it is about the login request being handled.
            if (m_deliveries.empty() || !m_deliveries.back().loginRequest) {
                Violated("a trust question outside a login request");
            }
            // Deliveries made while the box was up have been popped again, so back() is the
            // request that raised the question. Index 3 is no router's key and adds nothing.
            if (m_deliveries.back().keyIndex < 3) {
                m_trustedKeys.insert(m_deliveries.back().keyIndex);
            }
        }
        return result;
    }
    void MessageBeep(unsigned) override {}

    // ISessionDialogViews
    int RunLoginDialog(CLoginDlg& dialog) override {
        DialogUp up(*this);
        // Both values are put back at the end. The end code starts from 0 because Modal stops as
        // soon as it is not 0.
        CLoginDlg* outer = std::exchange(m_pLoginShown, &dialog);
        const int outerEndedBy = std::exchange(m_nLoginEndedBy, 0);
        dialog.OnInitDialog();
        std::optional<int> result = Modal([&]() -> std::optional<int> {
            switch (m_script.Byte() % 3) {
            case ANSWER_FIRST: {
                // Both texts are read before the controls are looked at, so the answer uses up its
                // bytes whether or not OK is enabled.
                std::string user = m_script.Text();
                std::string passcode = m_script.Text();
                const LoginDlgControls& c = dialog.Controls();
                if (!c.okEnabled) {
                    return std::nullopt;
                }
                // A disabled field cannot be typed into: the user name is then the first choice on
                // offer, or empty, and a disabled passcode is empty.
                if (!c.userNameEnabled) {
                    user = dialog.UserNameChoices().empty() ? "" : dialog.UserNameChoices()[0];
                }
                if (!c.passcodeEnabled) {
                    passcode.clear();
                }
                DialogOutcome outcome = dialog.OnOK(user, passcode);
                // The messages open as boxes inside the dialog's run, one level deeper. If the
                // outcome does not end the dialog, the empty result keeps it up for the next
                // answer.
                ShowMessages(outcome);
                return outcome.Ends() ? std::optional<int>(outcome.endResult) : std::nullopt;
            }
            case ANSWER_SECOND:
                return dialog.OnCancel();
            default:
                if (!dialog.Controls().disconnectEnabled) {
                    return std::nullopt;
                }
                return dialog.OnDisconnect();
            }
        });
        // Taken before the outer value is restored. An end brought by a posted abort goes before
        // any answer the user gave.
        const int ended = m_nLoginEndedBy;
        m_pLoginShown = outer;
        m_nLoginEndedBy = outerEndedBy;
        if (ended != 0) {
            return ended;
        }
        if (!result) {
            // The run ended with the input: the window's close box.
            return dialog.OnCancel();
        }
        return *result;
    }
    int RunNewPinDialog(CNewPinDlg& dialog) override {
        DialogUp up(*this);
        dialog.OnInitDialog();
        return Modal([&]() -> std::optional<int> {
                   if (m_script.Byte() != ANSWER_FIRST) {
                       return IDCANCEL;
                   }
                   const std::string pin = m_script.Text();
                   dialog.FilterPinEdit(CNewPinDlg::IDC_PIN, pin, "");
                   // The second field is filled from what the dialog holds as its PIN, not from
                   // the raw text, so that OK is tried with a repetition that can match.
                   dialog.FilterPinEdit(CNewPinDlg::IDC_PIN_AGAIN, dialog.m_strPin, pin);
                   if (!dialog.OkEnabled()) {
                       return std::nullopt;
                   }
                   DialogOutcome outcome = dialog.OnOK(dialog.m_strPin, dialog.m_strPinAgain);
                   ShowMessages(outcome);
                   return outcome.Ends() ? std::optional<int>(outcome.endResult) : std::nullopt;
               })
            .value_or(IDCANCEL);
    }
    int RunPinModeDialog(CPinModeDlg& dialog) override {
        DialogUp up(*this);
        return Modal([&]() -> std::optional<int> {
                   const uint8_t choice = m_script.Byte() % 3;
                   // 0 and 1 press OK with true and false, 2 cancels.
                   return choice == 2 ? IDCANCEL : dialog.OnOK(choice == 0);
               })
            .value_or(IDCANCEL);
    }
    int RunShowPinDialog(CShowPinDlg&) override {
        DialogUp up(*this);
        return Modal([&]() -> std::optional<int> {
                   return m_script.Byte() == ANSWER_FIRST ? IDOK : IDCANCEL;
               })
            .value_or(IDCANCEL);
    }
    void BringLoginDialogForward(CLoginDlg&) override {}
    // Queued like a posted message, not handled inside the caller. The queue holds bare pointers,
    // so the dialog has to exist still when DispatchPosted gets to it.
    void PostLoginAbort(CLoginDlg& dialog) override { m_postedAborts.push_back(&dialog); }

    // ITrayIcon, IMainWindow, IMonitorLog, ILoginNotifier
    bool ChangeIcon(unsigned) override { return true; }
    void SetBigIcon(unsigned) override {}
    void PostClose() override { ++m_nClosesPosted; }
    // Ends Play and every Modal loop at its next test, so that nested boxes and dialogs unwind
    // without an answer.
    void CloseFrame() override { m_bClosed = true; }
    void AddText(const std::string&, TextStyle) override {}
    void NotifyLoginEvent(const LoginNotice&) override {}

    // IHostLookup
    void LookUp(const std::string&, Done done) override { m_lookup = std::move(done); }
    void Cancel() override { m_lookup = nullptr; }

    // IDatagramTransport
    bool Create(unsigned) override {
        // An open transport refuses a second Create, as a port in use would; it must be closed
        // first.
        if (m_bOpen) {
            return false;
        }
        m_bOpen = true;
        return true;
    }
    void Close() override { m_bOpen = false; }
    int SendTo(const unsigned char* data, int length, const UdpAddress& to) override {
        const Bytes datagram(data, data + length);
        // Checked before the network's state is looked at, so the rules hold for datagrams that
        // get lost too. The router model also learns the challenge or key from a send that then
        // fails.
        CheckSend(datagram, to);
        if (!m_bOpen || m_bNetworkDown) {
            return -1;
        }
        return length;
    }
    // Matches the two failures of SendTo: not open, or open with the network down.
    int GetLastError() const override { return m_bOpen ? WSAENETDOWN : WSAENOTSOCK; }

    // Counts a dialog of the session while it is up: never one inside another.
    class DialogUp {
    public:
        explicit DialogUp(Run& run) : m_run(run) {
            if (m_run.m_nDialogsUp++ != 0) {
                Violated("a dialog of the session opened inside another");
            }
        }
        ~DialogUp() { --m_run.m_nDialogsUp; }
        // A copy would take the count down twice.
        DialogUp(const DialogUp&) = delete;
        DialogUp& operator=(const DialogUp&) = delete;

    private:
        Run& m_run;
    };

    // A modal run: steps of the script until the user's answer (what `answer` makes of an ANSWER
    // step; nothing keeps the run going), the end of the input or the frame's closing.
    std::optional<int> Modal(const std::function<std::optional<int>()>& answer) {
        // One count for all kinds of modal run, raised here and lowered on the single way out
        // below.
        if (++m_nModalDepth > kMaxModalDepth) {
            Violated("modal runs nest without bound");
        }
        // An abort posted before this run began is handled first; it may set m_nLoginEndedBy, and
        // the loop then does not start.
        DispatchPosted();
        std::optional<int> result;
        // An ended login dialog also stops the boxes inside it, since each level tests the same
        // code. The levels return one after another until RunLoginDialog clears it.
        while (!m_script.Done() && !m_bClosed && m_nLoginEndedBy == 0) {
            const auto step = static_cast<uint8_t>(m_script.Byte() % STEP_COUNT);
            if (step == ANSWER) {
                result = answer();
                if (result) {
                    break;
                }
                continue;
            }
            Step(step);
        }
        --m_nModalDepth;
        return result;
    }

    void ShowMessages(const DialogOutcome& outcome) {
        for (const DialogMessage& message : outcome.messages) {
            MessageBox(message.text, message.caption, message.style);
        }
    }

    void DispatchPosted() {
        while (!m_postedAborts.empty()) {
            CLoginDlg* dialog = m_postedAborts.front();
            // Popped before the call, because handling it may post again or start a modal run that
            // dispatches the same queue.
            m_postedAborts.pop_front();
            std::optional<int> endedWith = dialog->OnLoginMessage(WM_LOGIN_ABORT);
            // An abort for a dialog that is not the one shown must not end the one that is.
            if (endedWith && dialog == m_pLoginShown) {
                m_nLoginEndedBy = *endedWith;
            }
        }
    }

    void Step(uint8_t step) {
        CSessionSocket& session = m_frame->m_socket;
        switch (step) {
        case ROUTER_SENDS:
            RouterSends();
            break;
        case RAW_DATAGRAM: {
            const int sender = m_script.Byte() % SENDER_COUNT;
            // Round brackets make a datagram of that many bytes, 0 to 255; an empty one is
            // delivered too.
            Bytes datagram(m_script.Byte());
            for (unsigned char& b : datagram) {
                b = m_script.Byte();
            }
            // A login request's key must be one whose private half the checks know.
            if (!datagram.empty() && datagram[0] == KOV_LOGIN_REQ) {
                // Left as a login request it could raise the trust question, which MessageBox
                // would report, since this delivery is marked as none.
                datagram[0] = KOV_CHECK_REQ;
            }
            Deliver(datagram, {SenderAddress(sender), false, 3});
            break;
        }
        case TICK:
            for (int tick = m_script.Byte() % 24 + 1; tick > 0 && !m_bClosed; --tick) {
                // A copy, because OnTimer may arm or kill timers during the loop. The test below
                // skips one that an earlier timer of the same round has killed, and one newly
                // armed waits for the next round.
                const std::set<unsigned> armed = m_timers;
                for (unsigned id : armed) {
                    if (m_timers.count(id) != 0) {
                        m_frame->OnTimer(id);
                    }
                }
            }
            break;
        case LOGIN_COMMAND:
            session.OnLoginCommand();
            break;
        case DISCONNECT_COMMAND:
            if (session.Authenticated()) {
                session.Disconnect(DISCONNECT_BUTTON);
            }
            break;
        case CLOSE:
            m_frame->OnClose();
            break;
        case PORT_CHANGE:
            // Close comes first because Create refuses while the transport is open.
            session.Close();
            session.OpenListenPort(kListenPort);
            break;
        case LOOKUP_ANSWER:
            if (m_lookup) {
                Done done = std::exchange(m_lookup, nullptr);
                const bool found = m_script.Byte() % 2 != 0;
                done({found, found ? 0x0A000009u : 0u, found ? 0 : WSAHOST_NOT_FOUND});
            }
            break;
        case POSTED:
            DispatchPosted();
            for (; m_nClosesPosted > 0 && !m_bClosed; --m_nClosesPosted) {
                m_frame->OnClose();
            }
            break;
        case NETWORK_DOWN:
            // Holds until the next step of this kind.
            m_bNetworkDown = m_script.Byte() % 2 != 0;
            break;
        default:
            break; // an answer with nothing up
        }
    }

    // The router model: the message the script asks for, from the sender it names.
    void RouterSends() {
        // Bytes are read in a fixed order: sender, message, what that message needs, and last the
        // choice of digest.
        const int sender = m_script.Byte() % SENDER_COUNT;
        const UdpAddress from = SenderAddress(sender);
        const auto message = static_cast<uint8_t>(m_script.Byte() % MESSAGE_COUNT);
        Delivery delivery{from, false, 3};
        std::optional<RouterDatagram> datagram;
        uint8_t version = 1;
        switch (message) {
        case LOGIN_REQUEST: {
            const uint8_t identity = m_script.Byte();
            // Bits 0 and 1 choose the key, bit 2 the name, bit 3 the serial number, bits 4 and 5
            // the version. 0x15 gives router B's key under the name R-X, with SN-A and version 1.
            delivery = {from, true, identity & 3};
            const Bytes key = delivery.keyIndex < 3 ? Modulus(delivery.keyIndex) : Bytes(64, 0);
            const std::string name = identity & 4 ? "R-X" : "R-A";
            const std::string serial = identity & 8 ? "SN-X" : "SN-A";
            datagram.emplace(KOV_LOGIN_REQ);
            datagram->Add(ATTR_ROUTER_KEY, key)
                .Add(ATTR_ROUTER_NAME, name.data(), name.size())
                .Add(ATTR_SERIAL, serial.data(), serial.size());
            version = static_cast<uint8_t>((identity >> 4) & 3);
            break;
        }
        case CHECK_REQUEST:
        case DISCONNECT_CONFIRMATION: {
            const uint8_t form = m_script.Byte();
            const bool check = message == CHECK_REQUEST;
            // The challenge this sender last got from the client. Bit 3 of the form picks the one
            // from a busy refusal, bits 0 and 1 the way of answering: 9 is the busy challenge
            // signed by router B.
            Bytes challenge =
                check ? m_loginChallenge[Key(from)]
                      : (form & 8 ? m_busyChallenge[Key(from)] : m_disconnectChallenge[Key(from)]);
            challenge.resize(8, 0);
            // Spoils one byte, so that the client also meets well-formed answers to the wrong
            // challenge.
            if (form & 4) {
                challenge[0] ^= 0x5a;
            }
            Bytes tag(8, m_script.Byte());
            datagram.emplace(check ? KOV_CHECK_REQ : KOV_DISCONNECT_CON);
            AddChallengeAnswer(*datagram, form & 3, challenge, tag, SessionKey(from));
            break;
        }
        case AUTH_ANSWER:
        case NEXT_CODE_ANSWER:
        case NEW_PIN_ANSWER: {
            const auto code = static_cast<int8_t>(m_script.Byte() % 8);
            datagram.emplace(message == AUTH_ANSWER        ? KOV_AUTH_CON
                             : message == NEXT_CODE_ANSWER ? KOV_NEXTCODE_CON
                                                           : KOV_NEWPIN_CON);
            datagram->Add(ATTR_SESSION_TAG, Bytes(8, 0x71)).Add(ATTR_CODE, &code, 1);
            if (message == AUTH_ANSWER) {
                datagram->Add(ATTR_PIN, Des(SessionKey(from), {'4', '4', '5', '5'}, true));
                // Values in braces are read from left to right, so the script's bytes go to the
                // minimum, the maximum and the alphanumeric rule in this order. As arguments of
                // one call their order would be open.
                const unsigned char rules[3] = {m_script.Byte(), m_script.Byte(), m_script.Byte()};
                datagram->Add(ATTR_PIN_MIN_LENGTH, rules, 1)
                    .Add(ATTR_PIN_MAX_LENGTH, rules + 1, 1)
                    .Add(ATTR_PIN_ALPHANUMERIC, rules + 2, 1);
            }
            break;
        }
        case SESSION_CHECK:
            datagram.emplace(KOV_SESSION_CHECK);
            datagram->Add(ATTR_SESSION_TAG, Bytes(8, m_script.Byte()));
            break;
        case POLL:
            datagram.emplace(KOV_POLL_REQ);
            break;
        default: {
            const auto code = static_cast<int8_t>(m_script.Byte() % 9);
            datagram.emplace(KOV_ERROR_IND);
            datagram->Add(ATTR_CODE, &code, 1);
            break;
        }
        }
        Bytes bytes = datagram->Bytes();
        // The version is the header's second byte and is covered by the digest, so it has to be
        // set before Digested runs.
        bytes[1] = version;
        switch (m_script.Byte() % 3) {
        case DIGEST_NO_KEY:
            bytes = Digested(bytes, Bytes(8, 0));
            break;
        case DIGEST_SESSION_KEY:
            bytes = Digested(bytes, SessionKey(from));
            break;
        default:
            break;
        }
        Deliver(bytes, delivery);
    }

    void AddChallengeAnswer(RouterDatagram& datagram, int form, const Bytes& challenge,
                            const Bytes& tag, const Bytes& sessionKey) {
        Bytes answer(16);
        for (size_t i = 0; i < 8; ++i) {
            // The first half is the challenge XORed with the tag, the second the tag itself, so
            // XORing the halves gives the challenge back: 0x5A with tag 0x0F is sent as 0x55, and
            // 0x55 ^ 0x0F = 0x5A.
            answer[i] = challenge[i] ^ tag[i];
            answer[8 + i] = tag[i];
        }
        switch (form) {
        case 0:
        case 1: {
            // Signed by router A or B.
            const RsaBlock signature = RouterKey(form).SignType1(answer.data(), answer.size());
            datagram.Add(ATTR_SIGNED_CHALLENGE, signature.data(), signature.size());
            break;
        }
        case 2:
            datagram.Add(ATTR_SEALED_CHALLENGE, Des(sessionKey, answer, true));
            break;
        default:
            datagram.Add(ATTR_CHALLENGE, answer.data(), 8)
                .Add(ATTR_SESSION_TAG, answer.data() + 8, 8);
            break;
        }
    }

    void Deliver(const Bytes& datagram, const Delivery& delivery) {
        if (delivery.loginRequest) {
            // Noted before the datagram is handed over, because the login response can go out from
            // inside OnDatagram. The entry stays, which lets a later repetition pass.
            m_loginAskedBy.insert(Key(delivery.sender));
        }
        // A stack, since handling may open a box whose run delivers further datagrams before this
        // one is done.
        m_deliveries.push_back(delivery);
        m_frame->m_socket.OnDatagram(datagram.data(), datagram.size(), delivery.sender);
        m_deliveries.pop_back();
    }

    // Every datagram the client sends, before it goes out.
    void CheckSend(const Bytes& datagram, const UdpAddress& to) {
        if (datagram.size() < 4) {
            Violated("a datagram without a header");
        }
        const CSessionSocket& session = m_frame->m_socket;
        const uint8_t type = datagram[0];
        const bool answersLoginRequest = !m_deliveries.empty() &&
                                         m_deliveries.back().loginRequest &&
                                         m_deliveries.back().sender == to;
        // Code 11 is the busy refusal, the one datagram that may go to another than the peer, so
        // it is judged before the peer rule. Its challenge is kept apart so as not to overwrite
        // that of the session's own disconnect request.
        if (type == KOV_DISCONNECT_REQ && Attribute(datagram, ATTR_CODE) == Bytes{11}) {
            if (!answersLoginRequest) {
                Violated("a busy refusal to another than the router that asked");
            }
            m_busyChallenge[Key(to)] = Attribute(datagram, ATTR_CHALLENGE);
            return;
        }
        if (!(to == session.Peer())) {
            Violated("a datagram to another than the peer");
        }
        switch (type) {
        case KOV_LOGIN_INIT:
            if (!(to == SenderAddress(CENTRAL_SITE))) {
                Violated("a login-init to another than the central site");
            }
            break;
        case KOV_LOGIN_RESP:
            // The first one answers the request being handled; the repetition goes the same way.
            if (m_loginAskedBy.count(Key(to)) == 0) {
                Violated("a login response to a router that did not ask");
            }
            m_loginChallenge[Key(to)] = Attribute(datagram, ATTR_CHALLENGE);
            break;
        case KOV_AUTH_REQ:
            CheckSeal(datagram, to);
            break;
        case KOV_DISCONNECT_REQ:
            m_disconnectChallenge[Key(to)] = Attribute(datagram, ATTR_CHALLENGE);
            break;
        default:
            break;
        }
    }

    void CheckSeal(const Bytes& datagram, const UdpAddress& to) {
        // Byte 4 is the first attribute's tag and byte 5 its length; the search for the seal
        // starts behind it. With 3 bytes of user name that is 4 + 2 + 3 = 9. A length beyond the
        // datagram finds nothing and fails the size test.
        const size_t userLength = datagram.size() > 5 ? datagram[5] : 0;
        const Bytes sealed = Attribute(datagram, ATTR_SEALED_CREDENTIALS, 4 + 2 + userLength);
        if (sealed.size() != 64) {
            Violated("an authentication request without its 64-byte seal");
        }
        for (int key = 0; key < 3; ++key) {
            if (std::optional<Bytes> plain = OpenSeal(sealed, key)) {
                if (m_trustedKeys.count(key) == 0) {
                    Violated("credentials sealed with the key of a router nobody trusted");
                }
                // Attribute skips a 4-byte header by default; four filler bytes let it read the
                // opened credentials as well.
                Bytes headed{0, 0, 0, 0};
                headed.insert(headed.end(), plain->begin(), plain->end());
                // From here on the model digests and seals this sender's messages with the key the
                // client itself chose to send.
                m_sessionKey[Key(to)] = Attribute(headed, ATTR_SESSION_KEY);
                return;
            }
        }
        Violated("credentials sealed with a key no router here has");
    }

    static uint64_t Key(const UdpAddress& where) {
        return uint64_t(where.address) << 16 | where.port;
    }
    Bytes SessionKey(const UdpAddress& from) {
        Bytes key = m_sessionKey[Key(from)];
        // Des and Digested read 8 bytes, so a sender without a key yet, or with a shorter one,
        // still gets 8.
        key.resize(8, 0);
        return key;
    }
    static Bytes Modulus(int index) {
        const RsaBlock modulus = RouterKey(index).Modulus();
        return Bytes(modulus.begin(), modulus.end());
    }
    static std::string ModulusHex(int index) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (unsigned char b : Modulus(index)) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        return text;
    }

    Script& m_script;
    // The order matters, as members are built from top to bottom: the settings use the profile,
    // the dialog models the settings, and the services the models.
    ProfileFile m_profile;
    LoginSettings m_settings;
    SessionDialogModels m_dialogModels{*this, m_settings, *this};
    PlatformServices m_services{*this, *this, *this, m_dialogModels, *this,
                                *this, *this, *this, *this};
    std::unique_ptr<CMainFrame> m_frame;

    std::set<unsigned> m_timers;
    std::deque<CLoginDlg*> m_postedAborts;
    CLoginDlg* m_pLoginShown = nullptr;
    // 0 means not ended.
    int m_nLoginEndedBy = 0;
    int m_nClosesPosted = 0;
    bool m_bClosed = false;
    bool m_bOpen = false;
    bool m_bNetworkDown = false;
    Done m_lookup;

    int m_nModalDepth = 0;
    int m_nDialogsUp = 0;
    std::set<std::string> m_openBoxes;
    std::vector<Delivery> m_deliveries;
    std::set<int> m_trustedKeys;
    std::set<uint64_t> m_loginAskedBy;
    // What each router has learnt from the client.
    std::map<uint64_t, Bytes> m_loginChallenge;
    std::map<uint64_t, Bytes> m_disconnectChallenge;
    std::map<uint64_t, Bytes> m_busyChallenge;
    std::map<uint64_t, Bytes> m_sessionKey;
};

std::filesystem::path ProfilePath() {
    // Trusting a router and remembering a user name write the profile: on a memory file system
    // where there is one.
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // The process id keeps fuzzers running side by side from sharing a profile.
    static const std::filesystem::path path =
        base / ("kov-fuzz-session-" + std::to_string(::getpid()) + ".ini");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A profile left by the run before could hold trusted routers or user names, and the same
    // input would then act differently. Removing a file that is not there is no error.
    std::filesystem::remove(ProfilePath());
    // Declared before the run, which keeps a reference to it, and so destroyed after it.
    Script script(data, size);
    Run run(script, ProfilePath());
    run.Play();
    return 0;
}
