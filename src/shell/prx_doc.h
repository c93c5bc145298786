// The monitor document: it holds no data, only the title the main window shows.
#pragma once

#include <QObject>

#include <string>

class CPRXDoc : public QObject {
    Q_OBJECT

public:
    // A new document is titled "Monitor".
    explicit CPRXDoc(QObject* parent = nullptr);

    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& strTitle);

    // The document title, " - " and "KOV Login": the main window's title.
    std::string GetWindowTitle() const;

signals:
    void TitleChanged();

private:
    std::string m_strTitle;
};
