#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QMessageBox;
class TemperatureConsoleView;
class TemperatureGraphView;

// The main window's central widget: the temperature console above the graph panel. It switches
// the window between a compact, fixed size (console alone) and an expanded, resizable one.
class CentralWidget : public QWidget {
    Q_OBJECT
  public:
    explicit CentralWidget(QWidget *parent = nullptr);

    static constexpr QSize COMPACT_WINDOW_SIZE{420, 260};
    static constexpr QSize EXPANDED_MIN_WINDOW_SIZE{760, 675};
    static constexpr QSize EXPANDED_MAX_WINDOW_SIZE{1200, 900};

    TemperatureConsoleView *console_view;
    TemperatureGraphView *graph_view;

    std::optional<QSize> stretchedSize() const { return m_stretchedSize; }

    void enableControls(bool enable);
    void updateTemperature(double temperature);
    void toggleFanView(bool show);
    void toggleGraphView(bool show);
    // Sizes the window for the console alone or with the graph, within its screen's available
    // area less the window's frame; tells windowResized when done.
    void resizeWindow(bool expanded);
    void updateTheme(const QString &theme);
    // Shown without waiting; `trace` becomes the box's details.
    QMessageBox *showErrorDialog(const QString &error_type, const QString &error_message,
                                 const std::optional<QString> &trace = std::nullopt);
    // Modal: returns once the user has closed the box.
    void showWarningDialog(const QString &message);

  signals:
    void windowResized();

  private:
    std::optional<QSize> m_stretchedSize;
};
