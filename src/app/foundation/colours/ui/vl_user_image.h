#pragma once

#include <QImage>
#include <QWidget>

// A round user picture of a fixed diameter. Shows a person placeholder when the
// source holds no usable address, while the picture loads and when loading fails.
class VlUserImage : public QWidget
{
    Q_OBJECT
public:
    VlUserImage(const QString &source, int size, const QString &semanticLabel, QWidget *parent = nullptr);

    void setSource(const QString &source);
    QString source() const { return _source; }
    // True once a picture has been received and is shown instead of the placeholder.
    bool showsPicture() const { return !_picture.isNull(); }
    // True while a picture request is running.
    bool isLoading() const { return _loading; }

Q_SIGNALS:
    // A load ended (with a picture or, on failure, with the placeholder kept).
    void loadFinished(bool success);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startLoad();

    QString _source;
    int _size;
    QImage _picture;
    bool _loading = false;
    quint64 _loadGeneration = 0;
};
