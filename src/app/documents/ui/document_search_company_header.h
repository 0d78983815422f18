#pragma once

#include <QCoroTask>
#include <QDate>
#include <QTextBrowser>
#include <optional>

class QProgressBar;

// The company header the back office writes as HTML, shown as text only: nothing is fetched
// (no pictures, style sheets or links followed), so a header cannot reach out of the program.
// A progress indicator stands in for it until it has arrived.
class DocumentSearchCompanyHeader : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentSearchCompanyHeader(QWidget *parent = nullptr);

    // None: still loading.
    void setHeader(const std::optional<QString> &html);

private:
    class Browser;
    Browser *_browser;
    QProgressBar *_progress;
    std::optional<QString> _html;
};

// Opens a calendar from 1900-01-01 to 2100-01-01 on the text's date (today when it is not one)
// and answers the picked day, or nothing when the picker was left.
[[nodiscard]] QCoro::Task<std::optional<QDate>> vlPickDate(QWidget *parent, QString text);
