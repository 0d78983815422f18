#pragma once

#include "foundation/service/velmora_row.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class VlUserImage;
class VlValueList;

// The signed-in user's own settings: level and language (for those who may administer),
// colour, alternative e-mail and picture link with a preview. "Gravar" hands the values to
// the screen, which writes them; the form sends nothing itself.
class UserConfigForm : public QWidget
{
    Q_OBJECT
public:
    using Translate = std::function<QString(const QString &)>;
    using Save = std::function<void(VelmoraFields)>;

    UserConfigForm(VelmoraRow row, VelmoraRows languages, Translate t, Save save, QWidget *parent = nullptr);
    ~UserConfigForm() override;

    const VelmoraRow &row() const { return _row; }
    void setBusy(bool busy);

    QString level() const { return _level; }
    QString language() const { return _language; }
    QString color() const { return _color; }
    QString previewImage() const { return _previewImage; }
    VlValueList *levelList() const { return _levelList; }
    VlValueList *languageList() const { return _languageList; }
    VlValueList *colorList() const { return _colorList; }
    QLineEdit *emailEdit() const { return _email; }
    QLineEdit *imageEdit() const { return _image; }
    QString imageErrorText() const;
    QPushButton *saveButton() const { return _saveButton; }

    // Checks the picture link and hands the values to the save operation.
    void submit();

private:
    void applyEnabled();
    void renderColour();
    void checkImage();

    VelmoraRow _row;
    VelmoraRows _languages;
    Translate _t;
    Save _save;
    bool _busy = false;
    QString _level;
    QString _language;
    QString _color;
    QString _previewImage;
    bool _imageTouched = false;
    VlValueList *_levelList;
    VlValueList *_languageList;
    VlValueList *_colorList = nullptr;
    QLabel *_swatch = nullptr;
    QLineEdit *_email;
    QLineEdit *_image;
    QLabel *_imageError;
    QPushButton *_clearImage;
    VlUserImage *_preview;
    QPushButton *_saveButton;
    QTimer *_previewTimer;
};
