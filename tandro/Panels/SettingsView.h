#pragma once

#include "TandroKit/Page/CsvNegativeStyle.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace tandro {

class CodeFontPreference;
class CsvNumberFormatPreference;

// The settings form: the code font (family among the fixed-pitch families,
// or the system's; size 6 to 32) with a sample, and how CSV tables show
// numbers (grouping, the look of negatives, each with a sample). Every change
// is written into its preference at once, then announced; nothing is written
// while the form is only shown. Main thread only.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    SettingsView(CodeFontPreference &codeFont, CsvNumberFormatPreference &numberFormat, const QStringList &familyNames,
                 QWidget *parent = nullptr);

    // The negative sample of a style: sign, then "1,234" or "1234".
    static QString negativeSample(CsvNegativeStyle style, bool grouping);

    // For tests: the controls and the sample labels.
    QComboBox *familyPicker() const { return m_family; }
    QSpinBox *sizeStepper() const { return m_size; }
    QCheckBox *groupingToggle() const { return m_grouping; }
    QRadioButton *negativeStyleButton(CsvNegativeStyle style) const;
    QLabel *negativeSampleLabel(CsvNegativeStyle style) const;
    QLabel *codePreview() const { return m_preview; }

signals:
    void codeFontChanged();
    void numberFormatChanged();

private:
    void updatePreview();
    void updateSamples();

    CodeFontPreference &m_codeFont;
    CsvNumberFormatPreference &m_numberFormat;
    QComboBox *m_family = nullptr;
    QSpinBox *m_size = nullptr;
    QLabel *m_preview = nullptr;
    QCheckBox *m_grouping = nullptr;
    std::array<QRadioButton *, 4> m_styleButtons{};
    std::array<QLabel *, 4> m_styleNames{};
    std::array<QLabel *, 4> m_styleSamples{};
};

} // namespace tandro
