// Text crosses into the toolkit here only. Wire and profile text is bytes: it is shown as UTF-8
// when it is valid UTF-8, else as Latin-1; what the user types goes back as UTF-8.
#pragma once

#include <QString>

#include <string>

QString ToQString(const std::string& bytes);
std::string ToBytes(const QString& text);
