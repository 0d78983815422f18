#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The picture of an article tile, read through the shared product-picture cache, over the
// article's name. Shows an outlined picture while reading and a "no picture" mark when the
// picture cannot be read or decoded.
class ClassicCachedArticleImage : public QWidget
{
    Q_OBJECT
public:
    enum class State { pending, loaded, failed };

    ClassicCachedArticleImage(QString scope, QString address, QString name, QWidget *parent = nullptr);

    State state() const { return _state; }
    const QImage &picture() const { return _picture; }
    QString scope() const { return _scope; }
    QString address() const { return _address; }
    // Where the name is written under the picture: room for two caption lines.
    QRectF nameArea() const;

Q_SIGNALS:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _loadImage();

    QString _scope;
    QString _address;
    QString _name;
    State _state = State::pending;
    QImage _picture;
};
