/*
 * Converts between byte strings and QString, with a fallback for bytes that are not UTF-8.
 */
#include "dialogs/qt_text.h"

#include <QByteArrayView>
#include <QStringDecoder>

QString ToQString(const std::string& bytes) {
    QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes, so
    // a lone 0xE9 falls back to Latin-1 and shows as é.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (utf8.hasError()) {
        return QString::fromLatin1(view);
    }
    return text;
}

std::string ToBytes(const QString& text) {
    return text.toStdString();
}
