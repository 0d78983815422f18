#pragma once

#include <QStringList>
#include <QWidget>

// The help page opened from the workspace menu: an introduction and one collapsible
// card per topic, in the given language.
class AppHelpScreen : public QWidget
{
    Q_OBJECT
public:
    struct Topic
    {
        QString title;
        QStringList paragraphs;
    };

    explicit AppHelpScreen(QString languageCode, QWidget *parent = nullptr);

    // The Portuguese source topics, in display order.
    static const QList<Topic> &topics();
    // Placeholder name -> translated button or field label for the language.
    static QList<std::pair<QString, QVariant>> placeholders(const QString &languageCode);
    // A title or paragraph in the language with its placeholders filled in.
    static QString text(const QString &source, const QString &languageCode);

Q_SIGNALS:
    void backRequested();

private:
    QString _languageCode;
};
