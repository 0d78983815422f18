#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

// The workspace's top bar: module title, "TPV" and "IA", the shortcut strip with the
// company area at its end, "Atualizar" and "Sair". It only reports taps.
class WorkspaceTopBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int wideScreenWidth = 980;

    // selector: the company drop-down, or nullptr to show the company description.
    WorkspaceTopBar(const QString &companyDescription, const QString &user, QWidget *selector,
                    QWidget *parent = nullptr);

    void setCurrentModule(int index);
    void setLoading(bool loading);
    // Labels beside the icons on wide screens, icons with tooltips on narrow ones.
    void setWide(bool wide);

Q_SIGNALS:
    void posRequested();
    void aiRequested();
    void shortcutChosen(int shortcutIndex);
    void refreshRequested();
    void logoutRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void scrollStripToEnd();

    QLabel *_title = nullptr;
    QToolButton *_pos = nullptr;
    QToolButton *_ai = nullptr;
    QScrollArea *_strip = nullptr;
    QToolButton *_refresh = nullptr;
    QToolButton *_logout = nullptr;
    bool _wide = true;
    bool _scrolledOnce = false;
};
