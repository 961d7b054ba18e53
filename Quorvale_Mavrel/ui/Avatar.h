#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

class QPainter;

// The round avatar of a person: their contact photo when the address book has one, else their
// initials on a circle tinted by the address's colour. Hidden from accessibility.
class Avatar : public QWidget {
    Q_OBJECT

public:
    Avatar(int size, QWidget *parent = nullptr);

    void setPerson(const QString &name, const QString &address);
    QSize sizeHint() const override;

    // Paints the avatar into the square `rect`: `prominent` on a selection background, where
    // the initials turn white; a photo is drawn as it is.
    static void paint(QPainter &painter, const QRectF &rect, const QString &name, const QString &address, bool prominent,
                      const std::optional<QImage> &photo);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void photoFound(const QString &key);

    int m_size;
    QString m_name;
    QString m_address;
    std::optional<QImage> m_photo;
};
