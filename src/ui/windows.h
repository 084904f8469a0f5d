// The secondary windows of the program, one per WindowId, created at start
// after the main window in the order of the ids. They stay hidden until a
// command shows them, are never modal and do not keep the program running
// once the main window closes. They belong to the main window: they stay
// above it, while their keys and their dialogs stay their own. A window not
// written yet is a placeholder: its factory is the one line to change when
// it comes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ui {

enum class WindowId {
    Help,                // "Подсказка"
    Parameters,          // "Параметры обработки"
    Passport,            // "Паспорт хроматограммы"
    CalibrationArchive,  // "Архив градуировок"
    CalibrationGraphs,  // "Градуировочные графики для актуальных компонентов"
    VerificationX,  // "Поверка хроматографа по методу X"
    VerificationY,  // "Поверка хроматографа по методу Y"
    ResultsDatabases,  // "Накопление данных по результатам анализов"
    HtmlProtocols,          // "Протоколы HTML"
    ExaminedMedia,          // "Обследуемые среды , ПДК или нормы"
    SampleSums,             // "Выборочные суммы"
    ChromatogramModelling,  // "Моделирование хроматограмм"
    Pictures,               // "Изображения"
    PeakModelling,          // "Моделирование пиков"
    SpreadsheetProtocols,   // "Протоколы в Excel"
};
inline constexpr int kWindowCount = static_cast<int>(WindowId::SpreadsheetProtocols) + 1;

// A window whose content comes later: its caption and an empty body; F1
// asks for its help section.
class PlaceholderWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PlaceholderWindow(const QString& caption, QWidget* parent = nullptr);

  signals:
    void HelpRequested();
};

class QtPrompts;

class Windows : public QObject {
    Q_OBJECT
  public:
    // With `shared` null every window asks through message boxes of its own;
    // tests give scripted prompts shared by all.
    Windows(ks::WorkState& state, QWidget* mainWindow, ks::Prompts* shared);
    ~Windows() override;

    // A window is made the first time it is asked for: the program starts
    // as fast as its main window can show.
    QWidget* Get(WindowId id) const;
    template <class T>
    T* As(WindowId id) const {
        return qobject_cast<T*>(Get(id));
    }
    // Shows the window on top of the others and gives it the keyboard, in
    // the size it last had on the screen.
    void Show(WindowId id);
    void HideAll();
    // The section the help window was last asked for; 0 before any request.
    int HelpSection() const { return helpSection_; }

  public slots:
    // Every window's help request ("?", F1): the help window on the section,
    // shown when the help file could be read.
    void ShowHelp(int context);

  protected:
    // A secondary window activated keeps the help context and sets its own;
    // deactivated, it puts the kept one back (one level only).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* Make(std::size_t i) const;

    ks::WorkState& state_;
    QWidget* mainWindow_ = nullptr;
    ks::Prompts* shared_ = nullptr;
    int helpSection_ = 0;
    int savedHelpContext_ = 0;
    mutable std::array<int, kWindowCount> helpContexts_{};
    bool helpPlaced_ = false;
    // Deleted with the main window when it goes first.
    mutable std::array<QPointer<QWidget>, kWindowCount> windows_{};
    mutable std::array<bool, kWindowCount> made_{};
    mutable std::array<std::unique_ptr<QtPrompts>, kWindowCount> prompts_;
};

// The program's windows: each one's dialogs and message boxes belong to it.
std::unique_ptr<Windows> CreateSecondaryWindows(ks::WorkState& state, QWidget* mainWindow);
// All windows ask through `prompts`.
std::unique_ptr<Windows> CreateSecondaryWindows(ks::WorkState& state, ks::Prompts& prompts,
                                                QWidget* mainWindow);

}  // namespace ui
