// A message box as wide as its caption needs. The window manager's title bar holds the caption
// beside the window's icon and buttons, in its own font, and cuts what does not fit
// ("Central…ime out"); a box sized for its text alone is often narrower than that.
#pragma once

class QMessageBox;
class QString;

// The width a box needs for the caption in its title bar: the caption in a bold face of the
// application's font, and the room for the title bar's icon and buttons.
int CaptionWidth(const QString& caption);

// Makes the box at least as wide as its caption needs; called before it shows.
void FitCaption(QMessageBox& box);

// From now on every box of the program, the toolkit's own included (the Save dialog's question
// before replacing a file), is fitted to its caption as it shows. Once is enough.
void FitEveryBoxToItsCaption();
