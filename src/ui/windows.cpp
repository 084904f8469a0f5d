/*
 * Builds the secondary windows from a table of factories, one row per WindowId, and ties them to
 * the work state, to message prompts and to the help window. Get makes a window on first request
 * through Make, which picks its prompts, puts it under the main window, connects its help requests
 * and watches its activation. Show goes through Get, so showing a window may create it, and
 * ShowHelp loads a section before the help window appears. The event filter swaps the help context
 * in the shared work state as windows gain and lose activation.
 */
#include "ui/windows.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>

#include "core/help_contexts.h"
#include "ui/calibration_archive_window.h"
#include "ui/calibration_graphs_window.h"
#include "ui/help_window.h"
#include "ui/chromatogram_modelling_window.h"
#include "ui/parameters_window.h"
#include "ui/passport_window.h"
#include "ui/peak_modelling_window.h"
#include "ui/pictures_window.h"
#include "ui/protocol_windows.h"
#include "ui/qt_prompts.h"
#include "ui/verification_window.h"
#include "ui/results_window.h"

namespace ui {

namespace {

// Declared ahead because the factory type takes a WindowEntry and WindowEntry holds a factory.
struct WindowEntry;
using WindowFactory = QWidget* (*)(const WindowEntry&, ks::WorkState&, ks::Prompts&);

// One row of the table below. A row's position must equal its id, since Make finds the row by
// index and never compares ids.
struct WindowEntry {
    WindowId id;
    const char* caption;  // UTF-8
    int helpContext;
    WindowFactory make;
};

// The method is a template argument because a plain function pointer carries no state: each method
// gets a factory of its own, and one class serves two ids.
template <VerificationWindow::Method M>
QWidget* MakeVerification(const WindowEntry&, ks::WorkState& state, ks::Prompts& prompts) {
    return new VerificationWindow(M, state, prompts);
}

template <class T>
QWidget* Make(const WindowEntry&, ks::WorkState& state, ks::Prompts& prompts) {
    return new T(state, prompts);
}

// In the order of the ids, which is the order of creation.
constexpr WindowEntry kWindows[] = {
    {WindowId::Help, "Подсказка", 0, Make<HelpWindow>},
    {WindowId::Parameters, "Параметры обработки", ks::help::kParameters, Make<ParametersWindow>},
    {WindowId::Passport, "Паспорт хроматограммы", ks::help::kPassport, Make<PassportWindow>},
    {WindowId::CalibrationArchive, "Архив градуировок", ks::help::kCalibrationArchive,
     Make<CalibrationArchiveWindow>},
    {WindowId::CalibrationGraphs, "Градуировочные графики для актуальных компонентов",
     ks::help::kCalibrationGraphs, Make<CalibrationGraphsWindow>},
    {WindowId::VerificationX, "Поверка хроматографа по методу X", ks::help::kVerificationX,
     MakeVerification<VerificationWindow::Method::X>},
    {WindowId::VerificationY, "Поверка хроматографа по методу Y", ks::help::kVerificationY,
     MakeVerification<VerificationWindow::Method::Y>},
    {WindowId::ResultsDatabases, "Накопление данных по результатам анализов",
     ks::help::kResultsDatabases, Make<ResultsWindow>},
    {WindowId::HtmlProtocols, "Протоколы HTML", ks::help::kHtmlProtocols,
     Make<HtmlProtocolsWindow>},
    {WindowId::ExaminedMedia, "Обследуемые среды , ПДК или нормы", ks::help::kExaminedMedia,
     Make<NormsWindow>},
    {WindowId::SampleSums, "Выборочные суммы", ks::help::kSampleSums, Make<SampleSumsWindow>},
    {WindowId::ChromatogramModelling, "Моделирование хроматограмм", ks::help::kModellingEmpty,
     Make<ChromatogramModellingWindow>},
    {WindowId::Pictures, "Изображения", ks::help::kPictures, Make<PicturesWindow>},
    {WindowId::PeakModelling, "Моделирование пиков", ks::help::kPeakModelling,
     Make<PeakModellingWindow>},
    {WindowId::SpreadsheetProtocols, "Протоколы в Excel", ks::help::kSpreadsheetProtocols,
     Make<SpreadsheetProtocolsWindow>},
};
// The size of kWindows comes from its rows, so a WindowId added without a row stops the build
// here.
static_assert(std::size(kWindows) == kWindowCount);

// Checks at compile time that row i holds id i. With two rows swapped, Get would hand out the
// wrong window and As would yield null wherever their classes differ.
constexpr bool IdsInOrder() {
    for (int i = 0; i < kWindowCount; ++i)
        if (static_cast<int>(kWindows[i].id) != i) return false;
    return true;
}
static_assert(IdsInOrder());

// Every window class signals its help request the same way.
template <class T>
bool ConnectHelp(QWidget* w, Windows* windows, int context) {
    auto* t = qobject_cast<T*>(w);
    if (!t) return false;
    QObject::connect(t, &T::HelpRequested, windows,
                     [windows, context] { windows->ShowHelp(context); });
    return true;
}

// F1 asks for the window's help where the window has no F1 of its own.
bool HasF1(QWidget* w) {
    // findChildren searches the whole widget tree, so an F1 on a nested panel counts as well. A
    // second F1 in the same window would be ambiguous to Qt, and then neither shortcut sends
    // activated.
    const QKeySequence f1(Qt::Key_F1);
    for (const QShortcut* s : w->findChildren<QShortcut*>())
        if (s->key() == f1) return true;
    for (const QAction* a : w->findChildren<QAction*>())
        if (a->shortcuts().contains(f1)) return true;
    return false;
}

// A window whose section follows its own state: the context it has set.
template <class T>
bool ConnectHelpOfState(QWidget* w, Windows* windows, const ks::WorkState& state) {
    auto* t = qobject_cast<T*>(w);
    if (!t) return false;
    // The context is read when help is asked for, not when the connection is made, so the section
    // follows whatever the window has put into the state by then.
    QObject::connect(t, &T::HelpRequested, windows,
                     [windows, &state] { windows->ShowHelp(state.helpContext); });
    return true;
}

}  // namespace

PlaceholderWindow::PlaceholderWindow(const QString& caption, QWidget* parent) : QWidget(parent) {
    setWindowTitle(caption);
    resize(480, 320);
    // This shortcut is a child of the window, so HasF1 finds it and Make adds no second one.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit HelpRequested(); });
}

Windows::Windows(ks::WorkState& state, QWidget* mainWindow, ks::Prompts* shared)
    : state_(state), mainWindow_(mainWindow), shared_(shared) {}

// made_ rather than the pointer tells whether a window was made: once the main window has deleted
// it, the result is null and no new one is created.
QWidget* Windows::Get(WindowId id) const {
    const auto i = static_cast<std::size_t>(id);
    if (!made_[i]) Make(i);
    return windows_[i];
}

QWidget* Windows::Make(std::size_t i) const {
    // Set before anything else, because making the HTML settings or the norm window asks Get for
    // the other one. Without the flag the two would create each other without end.
    made_[i] = true;
    const WindowEntry& e = kWindows[i];
    auto* self = const_cast<Windows*>(this);
    // The factory needs the prompts by reference, so they exist before the window and learn their
    // parent only after it is made.
    if (!shared_) prompts_[i] = std::make_unique<QtPrompts>();
    QWidget* w = e.make(e, state_, shared_ ? *shared_ : *prompts_[i]);
    if (prompts_[i]) prompts_[i]->SetParent(w);
    // A window of the main window rather than a tool window: a tool
    // window lends its keys to the main window's shortcuts.
    if (mainWindow_) w->setParent(mainWindow_, Qt::Window);
    // Closing the main window ends the program even while these are open.
    w->setAttribute(Qt::WA_QuitOnClose, false);
    // Stored before the links below are made: a nested Make that asks Get for this window must
    // receive the pointer, not null.
    windows_[i] = w;
    // The help window leaves here, without a help connection or the event filter, so activating it
    // does not put a context of its own into the state.
    if (e.id == WindowId::Help) {
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        return w;
    }
    // Each attempt returns false when the window is of another class, and the chain stops at the
    // first match. A new window class needs a line here, or the assertion below fails in a debug
    // build.
    const bool connected = ConnectHelp<PlaceholderWindow>(w, self, e.helpContext) ||
                           ConnectHelp<ParametersWindow>(w, self, e.helpContext) ||
                           ConnectHelp<PassportWindow>(w, self, e.helpContext) ||
                           ConnectHelp<PicturesWindow>(w, self, e.helpContext) ||
                           ConnectHelp<CalibrationArchiveWindow>(w, self, e.helpContext) ||
                           ConnectHelp<CalibrationGraphsWindow>(w, self, e.helpContext) ||
                           ConnectHelp<PeakModellingWindow>(w, self, e.helpContext) ||
                           ConnectHelpOfState<ChromatogramModellingWindow>(w, self, state_) ||
                           ConnectHelp<VerificationWindow>(w, self, e.helpContext) ||
                           ConnectHelp<ResultsWindow>(w, self, e.helpContext) ||
                           ConnectHelp<HtmlProtocolsWindow>(w, self, e.helpContext) ||
                           ConnectHelp<NormsWindow>(w, self, e.helpContext) ||
                           ConnectHelp<SampleSumsWindow>(w, self, e.helpContext) ||
                           ConnectHelp<SpreadsheetProtocolsWindow>(w, self, e.helpContext);
    // The connecting is done outside the assertion, since a release build does not evaluate the
    // condition of Q_ASSERT.
    Q_ASSERT(connected);
    (void)connected;
    if (!HasF1(w)) {
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), w);
        const int context = e.helpContext;
        connect(f1, &QShortcut::activated, self, [self, context] { self->ShowHelp(context); });
    }
    // Kept by the window's index, where eventFilter looks it up on activation.
    helpContexts_[i] = e.helpContext;
    w->installEventFilter(self);
    // The HTML settings open the norm and sum windows and show the medium
    // chosen in the first.
    if (auto* html = qobject_cast<HtmlProtocolsWindow*>(w)) {
        connect(html, &HtmlProtocolsWindow::MediaRequested, self,
                [self] { self->Show(WindowId::ExaminedMedia); });
        connect(html, &HtmlProtocolsWindow::SumsRequested, self,
                [self] { self->Show(WindowId::SampleSums); });
        // As creates the norm window if it is not there yet. When the norm window came first, its
        // Make is still running and Get returns the stored pointer.
        connect(As<NormsWindow>(WindowId::ExaminedMedia), &NormsWindow::MediumChanged, html,
                &HtmlProtocolsWindow::ShowMedium);
    }
    // A medium chosen in the norm window shows in the HTML settings, which
    // are made with it so that they hear of it.
    if (e.id == WindowId::ExaminedMedia) Get(WindowId::HtmlProtocols);
    return w;
}

Windows::~Windows() {
    // The windows go before the members are destroyed, so the prompts they refer to outlive them.
    // A window already deleted with the main window reads as null, and deleting null does nothing.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) delete it->data();
}

void Windows::Show(WindowId id) {
    QWidget* w = Get(id);
    // Until the program sizes a window, Qt gives it its size hint at every
    // showing and so takes back the size the analyst gave it.
    if (!w->testAttribute(Qt::WA_Resized)) w->resize(w->isVisible() ? w->size() : w->sizeHint());
    w->show();
    w->raise();
    w->activateWindow();
}

void Windows::HideAll() {
    // Goes over the stored pointers instead of calling Get, so hiding does not create windows that
    // were never asked for.
    for (QWidget* w : windows_)
        if (w) w->hide();
}

void Windows::ShowHelp(int context) {
    auto* help = As<HelpWindow>(WindowId::Help);
    // A section that fails to load leaves both the window and the remembered section as they were.
    if (!help->LoadSection(context)) return;
    helpSection_ = context;
    // The first showing centres the window on the screen.
    if (!helpPlaced_) {
        helpPlaced_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Sized first because the centring uses the window's rectangle. On a free area of 1920
            // x 1040 at the origin, a 600 x 400 window goes to (959 - 299, 519 - 199) = (660,
            // 320).
            help->resize(help->sizeHint());
            help->move(screen->availableGeometry().center() - help->rect().center());
        }
    }
    Show(WindowId::Help);
}

bool Windows::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) {
        // Starts at 1 because index 0 is the help window, which has no filter installed.
        for (int i = 1; i < kWindowCount; ++i) {
            if (windows_[static_cast<std::size_t>(i)] != watched) continue;
            const int own = helpContexts_[static_cast<std::size_t>(i)];
            if (type == QEvent::WindowActivate) {
                // With 7 in the state and 12 as the window's own context, activation keeps 7 and
                // sets 12, and deactivation brings 7 back.
                savedHelpContext_ = state_.helpContext;
                state_.helpContext = own;
            } else {
                state_.helpContext = savedHelpContext_;
            }
        }
    }
    // The base filter returns false, so the window still receives the event.
    return QObject::eventFilter(watched, event);
}

std::unique_ptr<Windows> CreateSecondaryWindows(ks::WorkState& state, QWidget* mainWindow) {
    return std::make_unique<Windows>(state, mainWindow, nullptr);
}

// Only the address of the prompts is kept, so they must outlive the returned object.
std::unique_ptr<Windows> CreateSecondaryWindows(ks::WorkState& state, ks::Prompts& prompts,
                                                QWidget* mainWindow) {
    return std::make_unique<Windows>(state, mainWindow, &prompts);
}

}  // namespace ui
