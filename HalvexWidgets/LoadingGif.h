#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QMovie;

// A small frameless, always-on-top panel that plays an animated picture while something loads.
// It shows itself when made, centred on its parent, and closes when stopAnimation is called:
// by its owner, or by itself after `duration` milliseconds when one is given.
class LoadingGif : public QWidget {
    Q_OBJECT
  public:
    // A picture that cannot be read is logged as a warning; the panel then shows nothing.
    explicit LoadingGif(const QString &gif_path, const QSize &size = QSize(100, 100),
                        QWidget *parent = nullptr, std::optional<int> duration = std::nullopt);

    // With a parent: x = (parent frame width - width) / 2, y = (parent frame height - height) / 3.
    // Without one the panel stays where it is.
    void centerPos();

    QMovie *movie() const { return m_movie; }
    QLabel *label() const { return m_label; }

  public slots:
    void startAnimation();
    void stopAnimation();

  private:
    QLabel *m_label;
    QMovie *m_movie;
    std::optional<int> m_duration;
};
