// The windows of the protocols: "Протоколы HTML" (the settings of the HTML
// protocol, "prot.dat"), "Обследуемые среды , ПДК или нормы" (the norms of
// "komp.dat", the current medium) and "Выборочные суммы" ("mask.dat"). Their
// files and edits are protocols/html_protocol and protocols/norms.
#pragma once

#include <QWidget>

#include "core/prompts.h"
#include "core/work_state.h"
#include "protocols/html_protocol.h"
#include "protocols/norms.h"
#include "protocols/spreadsheet_protocol.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ui {

class NormsWindow : public QWidget {
    Q_OBJECT
  public:
    NormsWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // Activation: "komp.dat" (made when missing) into the grid, the current
    // medium of "prot.dat" into the selector.
    void Load();
    // Deactivation: a changed table is saved unless the question is cancelled.
    void Leave();
    void ChooseMedium(int index);
    void AddMediumAsked();
    void MediumNameEntered();
    void DeleteMediumAsked();
    void AddSubstanceAsked();
    void SubstanceNameEntered();
    void DeleteSubstanceAsked();

    const ks::NormTable& Table() const { return table_; }
    bool Changed() const { return changed_; }
    QComboBox* MediumSelector() const { return medium_; }
    QTableWidget* Grid() const { return grid_; }
    QLineEdit* MediumName() const { return mediumName_; }
    QLineEdit* SubstanceName() const { return substanceName_; }
    QPushButton* AddMediumButton() const { return addMedium_; }
    QPushButton* DeleteMediumButton() const { return deleteMedium_; }
    QPushButton* AddSubstanceButton() const { return addSubstance_; }
    QPushButton* DeleteSubstanceButton() const { return deleteSubstance_; }
    QSize sizeHint() const override { return {860, 520}; }

  signals:
    void HelpRequested();
    // The current medium changed (CP1251): the HTML settings window shows it.
    void MediumChanged(const std::string& medium);

  protected:
    bool event(QEvent* e) override;

  private:
    void Fill();
    void CellEdited(int row, int column);
    void SetCurrent(const std::string& medium);

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    ks::NormTable table_;
    bool changed_ = false;
    bool filling_ = false;
    int busy_ = 0;
    bool backFromOwnBox_ = false;
    QComboBox* medium_;
    QLineEdit* mediumName_;
    QPushButton* addMedium_;
    QPushButton* deleteMedium_;
    QPushButton* help_;
    QTableWidget* grid_;
    QPushButton* addSubstance_;
    QPushButton* deleteSubstance_;
    QLabel* nameLabel_;
    QLineEdit* substanceName_;
};

class SampleSumsWindow : public QWidget {
    Q_OBJECT
  public:
    SampleSumsWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    void Load();   // activation: "mask.dat" (made when missing) into the grid
    void Leave();  // deactivation: the grid into "mask.dat", without a question
    QTableWidget* Grid() const { return grid_; }
    QSize sizeHint() const override { return {420, 600}; }

  signals:
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;

  private:
    ks::WorkState& state_;
    QTableWidget* grid_;
    bool loaded_ = false;
};

class HtmlProtocolsWindow : public QWidget {
    Q_OBJECT
  public:
    HtmlProtocolsWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    void Load();   // activation: "prot.dat" shown
    void Leave();  // deactivation: the number taken, "prot.dat" written
    void ChooseBlank();
    void ShowMedium(const std::string& medium);

    const ks::HtmlProtocolSettings& Settings() const { return settings_; }
    QLabel* BlankLabel() const { return blank_; }
    QLabel* MediumLabel() const { return medium_; }
    QLineEdit* OperatorInput() const { return operator_; }
    QLineEdit* NumberInput() const { return number_; }
    QPushButton* BlankButton() const { return blankButton_; }
    QPushButton* MediaButton() const { return mediaButton_; }
    QPushButton* SumsButton() const { return sumsButton_; }
    QSize sizeHint() const override { return {520, 220}; }

  signals:
    void HelpRequested();
    void MediaRequested();
    void SumsRequested();

  protected:
    bool event(QEvent* e) override;

  private:
    void TakeNumber();

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    ks::HtmlProtocolSettings settings_;
    int busy_ = 0;
    bool backFromOwnBox_ = false;
    QPushButton* blankButton_;
    QLabel* blank_;
    QPushButton* mediaButton_;
    QLabel* medium_;
    QPushButton* sumsButton_;
    QPushButton* help_;
    QLineEdit* operator_;
    QLineEdit* number_;
};

// "Протоколы в Excel": the settings of the spreadsheet protocol, "protex.dat".
class SpreadsheetProtocolsWindow : public QWidget {
    Q_OBJECT
  public:
    SpreadsheetProtocolsWindow(ks::WorkState& state, ks::Prompts& prompts,
                               QWidget* parent = nullptr);

    void Load();   // activation: "protex.dat" shown
    void Leave();  // deactivation: number and operator taken, "protex.dat" written
    void ChooseBlank();

    QLabel* BlankLabel() const { return blank_; }
    QLineEdit* OperatorInput() const { return operator_; }
    QLineEdit* NumberInput() const { return number_; }
    QPushButton* BlankButton() const { return blankButton_; }
    QSize sizeHint() const override { return {480, 180}; }

  signals:
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;

  private:
    ks::WorkState& state_;
    ks::Prompts& prompts_;
    ks::ExcelProtocolSettings settings_;
    int busy_ = 0;
    bool backFromOwnBox_ = false;
    QPushButton* blankButton_;
    QLabel* blank_;
    QLineEdit* operator_;
    QLineEdit* number_;
};

}  // namespace ui
