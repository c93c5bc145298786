/*
 * Holds the terminal front end's help as fixed text and picks the piece that fits the place where
 * help was asked for. CommandHelp covers the idle prompt, and DialogHelp turns a dialog's help
 * context into the text for that dialog. Both build a new string on each call and keep no state,
 * so they can be called at any time and in any order.
 */
#include "console/console_help.h"

#include "dialogs/config_dlg.h"
#include "dialogs/login_dlg.h"
#include "dialogs/new_pin_dlg.h"
#include "dialogs/pin_mode_dlg.h"
#include "dialogs/router_dlg.h"
#include "dialogs/show_pin_dlg.h"

std::string CommandHelp() {
    // The command words are plain text: nothing here ties them to the code that reads the
    // commands, so a new or renamed command has to be entered here as well.
    return "Commands:\n"
           "  login          log in at the central site (Login...)\n"
           "  disconnect     end the authenticated session\n"
           "  config         show and change the configuration\n"
           "  save FILE      save the monitor log to FILE\n"
           "  about          program information and version\n"
           "  help           this text\n"
           "  quit           quit KOV Login (also Ctrl+D; Ctrl+C quits without asking)\n"
           "The router's requests are answered at the prompts that come up meanwhile.";
}

std::string DialogHelp(unsigned helpContext) {
    // The cases take their numbers from the dialog classes, so a renumbered dialog needs no change
    // here, and two dialogs with the same number would not compile.
    switch (helpContext) {
    case CLoginDlg::HELP_CONTEXT:
        return "Type your user name (Enter keeps the one shown) and then your passcode: your PIN\n"
               "followed by the code your token shows. The passcode is not shown as you type.\n"
               "  .cancel      give up this login\n"
               "  .disconnect  end your authenticated session\n"
               "  .config      open the configuration\n"
               "  .help        this text";
    case CNewPinDlg::HELP_CONTEXT:
        return "Type the new PIN twice under the rules shown above; it is not shown as you\n"
               "type. .cancel gives up the new PIN.";
    case CPinModeDlg::HELP_CONTEXT:
        return "1 lets the central site make your new PIN and shows it to you for 10 seconds;\n"
               "2 lets you type one. Enter takes the choice in brackets. .cancel gives up.";
    case CShowPinDlg::HELP_CONTEXT:
        // The 10 seconds are fixed text: a tick shortened through ConsoleTimers does not change
        // the figure shown.
        return "Press Enter when nobody can read your screen: the PIN is shown for 10 seconds,\n"
               "then taken off the screen where the terminal allows it. .cancel gives up.";
    case CConfigDlg::HELP_CONTEXT:
        return "  site ADDRESS        the central site router's IP address\n"
               "  port NUMBER         the UDP port to listen on (1 to 65535)\n"
               "  reject on|off       on: reject requests from all other routers;\n"
               "                      off: report new routers\n"
               "  notify on|off       desktop notifications of the login state (the desktop\n"
               "                      client shows them; here the terminal bell rings)\n"
               "  list                the trusted routers\n"
               "  add                 add a router\n"
               "  edit N [N...]       change the routers of these rows\n"
               "  delete N [N...]     delete the routers of these rows\n"
               "  ok                  store everything and close\n"
               "  cancel              close without storing anything";
    case CRouterDlg::HELP_CONTEXT:
        // The std::string comes first so that + joins text; two bare literals cannot be added.
        return std::string("Enter keeps the value in brackets, a single - empties the field, "
                           ".cancel gives up.\n") +
               CRouterDlg::INFO;
    default:
        // An unknown context still gets a sentence, never an empty text.
        return "No help for this.";
    }
}
