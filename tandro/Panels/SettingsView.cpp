/*
 * Builds the settings form for the code font and CSV number format, and writes each change
 * straight to the shared preference objects. The controls are filled from the preferences first
 * and connected afterwards, so opening the form neither stores anything nor emits a change. Each
 * handler stores the new value, refreshes what depends on it in the form, then emits a signal so
 * that listeners read preferences that are already up to date.
 */
#include "tandro/Panels/SettingsView.h"

#include "TandroKit/Foundation/Strings.h"
#include "tandro/Viewer/CodeFontPreference.h"
#include "tandro/Viewer/CsvNumberFormatPreference.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tandro {

namespace {

const char *styleNameKey(CsvNegativeStyle style)
{
    switch (style) {
    case CsvNegativeStyle::plain:
        return "settings.number.negative.plain";
    case CsvNegativeStyle::triangle:
        return "settings.number.negative.triangle";
    case CsvNegativeStyle::red:
        return "settings.number.negative.red";
    case CsvNegativeStyle::triangleRed:
        return "settings.number.negative.triangleRed";
    }
    return "";
}

bool isRed(CsvNegativeStyle style)
{
    return style == CsvNegativeStyle::red || style == CsvNegativeStyle::triangleRed;
}

// The position in allCases() serves as the index into the button, name and sample arrays and as
// the button's id in its group. A style missing from that list would give -1, which is no valid
// index.
int indexOf(CsvNegativeStyle style)
{
    return static_cast<int>(CsvNegativeStyles::allCases().indexOf(style));
}

} // namespace

SettingsView::SettingsView(CodeFontPreference &codeFont, CsvNumberFormatPreference &numberFormat,
                           const QStringList &familyNames, QWidget *parent)
    : QWidget(parent), m_codeFont(codeFont), m_numberFormat(numberFormat)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    setFixedWidth(460);

    // The code font.
    auto *fontBox = new QGroupBox(localized("settings.codeFont.windowTitle"));
    auto *fontForm = new QFormLayout(fontBox);
    fontForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_family = new QComboBox;
    // This entry carries no item data, unlike the families below; the change handler reads the
    // missing data as "no family stored".
    m_family->addItem(localized("settings.codeFont.systemDefault"));
    for (const QString &name : familyNames)
        m_family->addItem(name, name);
    // A stored family no longer installed matches no entry: nothing is
    // selected, and it stays stored until the user picks one.
    const std::optional<QString> family = m_codeFont.fontFamily();
    // findData gives -1 for a family not in the list, which clears the selection; with no stored
    // family, index 0 is the system default.
    m_family->setCurrentIndex(family ? m_family->findData(*family) : 0);
    fontForm->addRow(localized("settings.codeFont.family"), m_family);
    m_size = new QSpinBox;
    m_size->setRange(int(CodeFontPreference::minimumSize), int(CodeFontPreference::maximumSize));
    m_size->setSingleStep(1);
    // The cast drops any fraction, so a stored 12.5 would show as 12 while the preview still uses
    // 12.5. The stored size changes only when the user edits the box.
    m_size->setValue(int(m_codeFont.fontSizePoints().value_or(CodeFontPreference::fallbackSize)));
    m_size->setSuffix(QStringLiteral(" pt"));
    m_size->setMaximumWidth(90);
    fontForm->addRow(localized("settings.codeFont.size"), m_size);
    layout->addWidget(fontBox);

    auto *previewBox = new QGroupBox(localized("settings.codeFont.preview"));
    auto *previewLayout = new QVBoxLayout(previewBox);
    m_preview = new QLabel(localized("settings.codeFont.sampleCode"));
    m_preview->setTextFormat(Qt::PlainText);
    // Large sizes wrap rather than run out of the form.
    m_preview->setWordWrap(true);
    m_preview->setMinimumHeight(44);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_preview->setContentsMargins(0, 4, 0, 4);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewLayout->addWidget(m_preview);
    layout->addWidget(previewBox);

    // CSV numbers.
    auto *numberBox = new QGroupBox(localized("settings.number.section"));
    auto *numberLayout = new QVBoxLayout(numberBox);
    m_grouping = new QCheckBox(localized("settings.number.grouping"));
    m_grouping->setChecked(m_numberFormat.grouping());
    numberLayout->addWidget(m_grouping);
    numberLayout->addSpacing(4);
    numberLayout->addWidget(new QLabel(localized("settings.number.negative")));
    auto *group = new QButtonGroup(this);
    for (CsvNegativeStyle style : CsvNegativeStyles::allCases()) {
        const int i = indexOf(style);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->setContentsMargins(12, 0, 0, 0);
        m_styleButtons[i] = new QRadioButton;
        m_styleNames[i] = new QLabel(localized(styleNameKey(style)));
        m_styleNames[i]->setBuddy(m_styleButtons[i]);
        m_styleSamples[i] = new QLabel;
        m_styleSamples[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        group->addButton(m_styleButtons[i], i);
        row->addWidget(m_styleButtons[i]);
        row->addSpacing(4);
        row->addWidget(m_styleNames[i]);
        row->addWidget(m_styleSamples[i]);
        row->addStretch();
        numberLayout->addLayout(row);
    }
    // Exactly one button starts out checked; the group is exclusive by default, so checking
    // another one unchecks it.
    m_styleButtons[indexOf(m_numberFormat.negativeStyle())]->setChecked(true);
    layout->addWidget(numberBox);
    layout->addStretch();

    updatePreview();
    updateSamples();

    connect(m_family, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that nothing is selected; returning here keeps the stored family
        // from being replaced by the system default.
        if (index < 0)
            return;
        const QVariant data = m_family->itemData(index);
        m_codeFont.setFontFamily(data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt);
        updatePreview();
        emit codeFontChanged();
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int value) {
        m_codeFont.setFontSizePoints(value);
        // The preference may keep another size than the one asked for, so it is read back and the
        // box follows. If 30 were kept as 28, the box would go to 28; the blocker stops that
        // correction from running this handler again and emitting twice.
        const int kept = int(m_codeFont.fontSizePoints().value_or(CodeFontPreference::fallbackSize));
        if (kept != value) {
            const QSignalBlocker blocker(m_size);
            m_size->setValue(kept);
        }
        updatePreview();
        emit codeFontChanged();
    });
    connect(m_grouping, &QCheckBox::toggled, this, [this](bool on) {
        m_numberFormat.setGrouping(on);
        // The samples show the grouping, so they are rebuilt, and their widths with them.
        updateSamples();
        emit numberFormatChanged();
    });
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Changing the choice toggles two buttons, the old one off and the new one on. Only the
        // second is acted on, giving one store and one signal per change.
        if (!checked)
            return;
        m_numberFormat.setNegativeStyle(CsvNegativeStyles::allCases().at(id));
        // The samples need no refresh, as each row shows its own style whichever is chosen.
        emit numberFormatChanged();
    });
}

// Gives the text alone: triangleRed with grouping yields "▲1,234", and plain without it "-1234".
// The red is added by updateSamples(), so red and plain share the same text.
QString SettingsView::negativeSample(CsvNegativeStyle style, bool grouping)
{
    const bool triangle = style == CsvNegativeStyle::triangle || style == CsvNegativeStyle::triangleRed;
    return (triangle ? QStringLiteral("▲") : QStringLiteral("-")) +
           (grouping ? QStringLiteral("1,234") : QStringLiteral("1234"));
}

QRadioButton *SettingsView::negativeStyleButton(CsvNegativeStyle style) const
{
    return m_styleButtons[indexOf(style)];
}

QLabel *SettingsView::negativeSampleLabel(CsvNegativeStyle style) const
{
    return m_styleSamples[indexOf(style)];
}

// Reads the preference, not the controls, so handlers must store the new value before calling
// this.
void SettingsView::updatePreview()
{
    const double points = m_codeFont.fontSizePoints().value_or(CodeFontPreference::fallbackSize);
    const std::optional<QString> family = m_codeFont.fontFamily();
    QFont font = family ? QFont(*family) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A family that is not there falls back to a monospaced one, as the
    // page's "family, monospace" does.
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    m_preview->setFont(font);
}

// Takes the grouping from the check box, and picks the red from the palette as it is at the time
// of the call.
void SettingsView::updateSamples()
{
    const bool grouping = m_grouping->isChecked();
    // Red that reads on the light and the dark palette alike.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QString red = dark ? QStringLiteral("#ff6b6b") : QStringLiteral("#c62828");
    int nameWidth = 0;
    int sampleWidth = 0;
    // One label's font stands for its whole column; the style sheets set below change only the
    // colour, so they do not alter the measured widths.
    const QFontMetrics names(m_styleNames[0]->font());
    const QFontMetrics samples(m_styleSamples[0]->font());
    for (CsvNegativeStyle style : CsvNegativeStyles::allCases()) {
        const int i = indexOf(style);
        const QString sample = negativeSample(style, grouping);
        m_styleSamples[i]->setText(sample);
        m_styleSamples[i]->setStyleSheet(isRed(style) ? QStringLiteral("color: %1;").arg(red) : QString());
        nameWidth = std::max(nameWidth, names.horizontalAdvance(m_styleNames[i]->text()));
        sampleWidth = std::max(sampleWidth, samples.horizontalAdvance(sample));
    }
    // The widest name and sample are known only after the first loop, hence a second one. With a
    // widest name of 80 pixels and sample of 50, every name gets 92 and every sample 54, so the
    // right-aligned numbers line up across the rows.
    for (int i = 0; i < 4; ++i) {
        m_styleNames[i]->setFixedWidth(nameWidth + 12);
        m_styleSamples[i]->setFixedWidth(sampleWidth > 0 ? sampleWidth + 4 : 0);
    }
}

} // namespace tandro
