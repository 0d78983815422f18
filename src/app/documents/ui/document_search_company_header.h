#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>
#include <optional>

class QProgressBar;
class VlSealedHtmlView;

// The company header the back office writes as HTML, in the sealed view: nothing is fetched,
// links open nothing, and a header beyond its bounds shows as plain text. A progress indicator
// stands in for it until it has arrived.
class DocumentSearchCompanyHeader : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentSearchCompanyHeader(QWidget *parent = nullptr);

    // None: still loading.
    void setHeader(const std::optional<QString> &html);

private:
    VlSealedHtmlView *_browser;
    QProgressBar *_progress;
    std::optional<QString> _html;
};

// Opens a calendar from 1900-01-01 to 2100-01-01 on the text's date (today when it is not one)
// and answers the picked day, or nothing when the picker was left.
[[nodiscard]] QCoro::Task<std::optional<QDate>> vlPickDate(QWidget *parent, QString text);
