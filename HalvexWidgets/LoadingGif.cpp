/*
 * The constructor sizes, places and shows the panel and starts the movie, so creating one is
 * enough to set it running. A movie that cannot be played is logged, and the panel still opens and
 * still closes on time. Closing stops the movie and hides the panel.
 */
#include "HalvexWidgets/LoadingGif.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMovie>
#include <QTimer>

Q_LOGGING_CATEGORY(lcLoadingGif, "root")

LoadingGif::LoadingGif(const QString &gif_path, const QSize &size, QWidget *parent,
                       std::optional<int> duration)
    : QWidget(parent),
      m_label(new QLabel),
      m_movie(new QMovie(gif_path, QByteArray(), this)),
      m_duration(duration) {
    // Must come before centerPos, which works from the panel's own width and height.
    setFixedSize(size);
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
    auto *layout = new QHBoxLayout(this);
    // Adding the label to the layout makes it a child of this panel, which then deletes it.
    layout->addWidget(m_label);
    if (m_movie->isValid()) {
        m_movie->setScaledSize(QSize(75, 75));
        m_label->setMovie(m_movie);
    } else {
        qCWarning(lcLoadingGif).noquote() << QStringLiteral("Cannot play the loading animation %1: %2")
                                                 .arg(gif_path, m_movie->lastErrorString());
    }
    centerPos();
    show();
    startAnimation();
}

void LoadingGif::centerPos() {
    const QWidget *parent = parentWidget();
    if (parent == nullptr) {
        return;
    }
    // Only the frame's size is used: the window flags name no window type, so the panel stays a
    // child and its position is relative to the parent. A 400 by 300 frame and a 100 by 100 panel
    // give (150, 66).
    const QRect frame = parent->frameGeometry();
    // Truncated towards zero, also when the parent is the smaller.
    move(static_cast<int>((frame.width() - width()) / 2.0),
         static_cast<int>((frame.height() - height()) / 3.0));
}

void LoadingGif::startAnimation() {
    if (m_movie->isValid()) {
        m_movie->start();
    }
    // Tests whether a duration was given, not its value: 0 still closes the panel, once the event
    // loop runs.
    if (m_duration) {
        // Bound to this panel, so a panel deleted before the time is up is never touched.
        QTimer::singleShot(*m_duration, this, &LoadingGif::stopAnimation);
    }
}

void LoadingGif::stopAnimation() {
    m_movie->stop();
    close();
}
