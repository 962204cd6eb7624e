/*
 * Implements the Editor Properties dialog: General, Display and Color pages of controls over one
 * TEditorOptions held in options_. ShowOptions copies options_ into the controls while syncing_
 * keeps their change handlers quiet, and ReadControls copies the controls back on OK. accept then
 * writes options_ to the ini file and calls OnOptionsAccepted, while reject reloads the file.
 * Colour choices change options_.Colors at once and recolour a read-only sample editor, which
 * exists only between a program-made show and hide. TNumberComboBox is the font-size box that
 * refuses printable keys other than digits.
 */
#include "ide/editor/editorsyntaxoptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/pc_dirs.h"
#include "common/qelutils.h"
#include "ide/editor/editorsyntaxoptions_model.h"
#include "ide/editor/sourceeditor.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/editor/syntaxpaint.h"
#include "platform/inifile.h"
#include "widgets/qtext.h"

namespace editor {

namespace {

using widgets::Q;

// The named colours the colour boxes offer after "Automatic".
struct TNamedColor {
    const char* name;
    TWinColor color;
};
// Each colour box lists these in this order, after "Automatic" and before "Custom...". ShowColor
// finds an entry by its colour, so a colour listed here shows under its name.
constexpr TNamedColor kNamedColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};
// The item data of "Custom...", which asks for any colour.
constexpr qulonglong kCustomItem = 0x100000000ULL;

// Draws the 14-pixel icon of a colour box entry: the colour fill with a one-pixel black frame, so
// a white entry still shows its edge.
QIcon Swatch(TWinColor color) {
    QPixmap pixmap(14, 14);
    pixmap.fill(WinColor(color));
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

// Returns an unparented box; adding it to a page's layout reparents it to that page.
QCheckBox* Check(const char* caption, const char* name) {
    auto* box = new QCheckBox(QString::fromUtf8(caption));
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// These are plain line edits with no validator. ReadControls checks their text against each
// option's range on OK.
QLineEdit* NumberField(const char* name, const char* hint) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(QString::fromLatin1(hint));
    edit->setMaximumWidth(60);
    return edit;
}

}  // namespace

// ---------------------------------------------------------------- number combo

TNumberComboBox::TNumberComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The box is editable, so typed keys reach its line edit. The filter lets eventFilter refuse
    // them there.
    lineEdit()->installEventFilter(this);
}

namespace {

// A typed key that is neither a digit nor backspace.
bool RefusedKey(const QKeyEvent* key) {
    // Keys with no text, such as arrows, pass, and so does backspace. A printable non-digit such
    // as "a" or "-" is refused, while a control character such as Tab's passes.
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace) return false;
    const QChar c = text.front();
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return false;
    return c.isPrint();
}

}  // namespace

void TNumberComboBox::keyPressEvent(QKeyEvent* event) {
    // Accepting the event without handing it to QComboBox drops the key.
    if (RefusedKey(event)) return event->accept();
    QComboBox::keyPressEvent(event);
}

bool TNumberComboBox::eventFilter(QObject* watched, QEvent* event) {
    // Returning true stops the key before the line edit sees it. Every other event goes on as
    // usual.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress &&
        RefusedKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the window

TFrmEditorProperties::TFrmEditorProperties(QWidget* parent, std::function<std::string()> iniPath)
    : QDialog(parent), iniPath_(std::move(iniPath)) {
    setObjectName(QStringLiteral("FrmEditorProperties"));
    setWindowTitle(QStringLiteral("Editor Properties"));
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    pages_->addTab(MakeGeneralPage(), QStringLiteral("&General"));
    pages_->addTab(MakeDisplayPage(), QStringLiteral("&Display"));
    pages_->addTab(MakeColorPage(), QStringLiteral("&Color"));
    // Index 2 is the Color page. The sample exists only while the dialog is shown, hence the null
    // check.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        // The sample takes the font the display page has chosen meanwhile.
        if (index == 2 && sample_) sample_->SetFont(EditorFont());
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
    // Fills the controls from options_ as it stands; LoadSettings and SetOptions later do the same
    // with their own options.
    ShowOptions();
}

TFrmEditorProperties::~TFrmEditorProperties() = default;

QWidget* TFrmEditorProperties::MakeGeneralPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    chkVScroll_ = Check("Vertical scroll bar", "chkVScroll");
    chkHScroll_ = Check("Horizontal scroll bar", "chkHScroll");
    chkSyntax_ = Check("Syntax highlighting", "chkSyntaxHighlighting");
    chkBrackets_ = Check("Auto highlight brackets", "chkAutoHighlightBrackets");
    chkAutoIndent_ = Check("Auto indent", "chkAutoIndent");
    chkWordStar_ = Check("WordStar keys", "chkWordStar");
    chkAutoBrace_ = Check("Auto positioning the '}'", "chkAutoPosBrace");
    for (QCheckBox* box : {chkVScroll_, chkHScroll_, chkSyntax_, chkBrackets_, chkAutoIndent_,
                           chkWordStar_, chkAutoBrace_})
        layout->addWidget(box);
    auto* tabRow = new QHBoxLayout;
    tabRow->addWidget(new QLabel(QStringLiteral("Tab size: ")));
    edtTabSize_ = NumberField("edtTabSize", "Tab size");
    tabRow->addWidget(edtTabSize_);
    tabRow->addStretch();
    layout->addLayout(tabRow);
    rbKeepTabs_ = new QRadioButton(QStringLiteral("&Keep tabs"));
    rbKeepTabs_->setObjectName(QStringLiteral("rbKeepTabs"));
    rbSpaces_ = new QRadioButton(QStringLiteral("Insert &spaces"));
    rbSpaces_->setObjectName(QStringLiteral("rbInsertSpaces"));
    // The group makes the two radio buttons exclusive and is owned by the page.
    auto* group = new QButtonGroup(page);
    group->addButton(rbKeepTabs_);
    group->addButton(rbSpaces_);
    layout->addWidget(rbKeepTabs_);
    layout->addWidget(rbSpaces_);
    layout->addStretch();
    return page;
}

QWidget* TFrmEditorProperties::MakeDisplayPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    chkLeftMargin_ = Check("Visible left margin", "chkLeftMargin");
    edtLeftMargin_ = NumberField("edtLeftMargin", "Left margin width");
    chkRightMargin_ = Check("Visible right margin", "chkRightMargin");
    edtRightMargin_ = NumberField("edtRightMargin", "Right margin");
    chkLineNumbers_ = Check("Show Line Numbers", "chkLineNumbers");
    grid->addWidget(chkLeftMargin_, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Left margin width")), 0, 1);
    grid->addWidget(edtLeftMargin_, 0, 2);
    grid->addWidget(chkRightMargin_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Right margin")), 1, 1);
    grid->addWidget(edtRightMargin_, 1, 2);
    grid->addWidget(chkLineNumbers_, 2, 0);
    // Any of the three boxes re-runs UpdateMarginFields, which enables each width field only while
    // its margin box is ticked.
    for (QCheckBox* box : {chkLeftMargin_, chkRightMargin_, chkLineNumbers_})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateMarginFields(); });

    cbFontName_ = new QComboBox;
    cbFontName_->setObjectName(QStringLiteral("cbFontName"));
    // Fixed-pitch families only.
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family)) cbFontName_->addItem(family);
    cbFontSize_ = new TNumberComboBox;
    cbFontSize_->setObjectName(QStringLiteral("cbFontSize"));
    // With no completer, a typed size is not completed to a listed one.
    cbFontSize_->setCompleter(nullptr);
    // One entry per point size from kMinFontSize to kMaxFontSize; any other size can still be
    // typed.
    for (int size = kMinFontSize; size <= kMaxFontSize; ++size)
        cbFontSize_->addItem(QString::number(size));
    chkItalic_ = Check("Italic", "chkItalic");
    chkBold_ = Check("Bold", "chkBold");
    chkUnderline_ = Check("Underline", "chkUnderline");
    grid->addWidget(new QLabel(QStringLiteral("Editor font")), 3, 0);
    grid->addWidget(cbFontName_, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Font size")), 4, 0);
    grid->addWidget(cbFontSize_, 4, 1);
    auto* styles = new QHBoxLayout;
    for (QCheckBox* box : {chkItalic_, chkBold_, chkUnderline_}) {
        styles->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { UpdateFontSample(); });
    }
    grid->addLayout(styles, 5, 0, 1, 3);
    fontSample_ = new QLabel(QStringLiteral("AaBbYyZz"));
    fontSample_->setObjectName(QStringLiteral("FontSample"));
    fontSample_->setFrameShape(QFrame::Panel);
    fontSample_->setFrameShadow(QFrame::Sunken);
    fontSample_->setAlignment(Qt::AlignCenter);
    fontSample_->setMinimumHeight(50);
    grid->addWidget(fontSample_, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    // The sample label follows every change of name or size. During ShowOptions, UpdateFontSample
    // returns at once and is called once at the end.
    connect(cbFontName_, &QComboBox::currentTextChanged, this, [this] { UpdateFontSample(); });
    connect(cbFontSize_, &QComboBox::currentTextChanged, this, [this] { UpdateFontSample(); });
    return page;
}

QComboBox* TFrmEditorProperties::MakeColorBox(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    // The item data is a qulonglong. kNoColor, every named colour, and kCustomItem share one type,
    // and kCustomItem lies above any 32-bit TWinColor, so findData can tell them all apart.
    box->addItem(QStringLiteral("Automatic"), QVariant::fromValue<qulonglong>(kNoColor));
    for (const auto& c : kNamedColors)
        box->addItem(Swatch(c.color), QString::fromLatin1(c.name),
                     QVariant::fromValue<qulonglong>(c.color));
    // "Custom..." stays last, because ShowColor inserts colours that have no name just before it.
    box->addItem(QStringLiteral("Custom..."), QVariant::fromValue<qulonglong>(kCustomItem));
    return box;
}

QWidget* TFrmEditorProperties::MakeColorPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    cbSpeed_ = new QComboBox;
    cbSpeed_->setObjectName(QStringLiteral("cbColorSpeed"));
    for (const auto& preset : ColorSpeedSettings())
        cbSpeed_->addItem(QString::fromUtf8(preset.Name));
    grid->addWidget(new QLabel(QStringLiteral("Color speed setting")), 0, 0);
    grid->addWidget(cbSpeed_, 0, 1);
    lstElements_ = new QListWidget;
    lstElements_->setObjectName(QStringLiteral("lstElements"));
    for (const char* name : kColorElementNames) lstElements_->addItem(QString::fromLatin1(name));
    // Row 0 (Font) is selected, so the colour boxes show an element from the start.
    lstElements_->setCurrentRow(0);
    lstElements_->setMaximumWidth(160);
    grid->addWidget(lstElements_, 1, 0, 3, 1);
    cbForeground_ = MakeColorBox("cbForeground");
    cbBackground_ = MakeColorBox("cbBackground");
    grid->addWidget(new QLabel(QStringLiteral("Foreground")), 1, 1);
    grid->addWidget(cbForeground_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Background")), 2, 1);
    grid->addWidget(cbBackground_, 2, 2);
    grpSample_ = new QGroupBox(QStringLiteral("Sample"));
    grpSample_->setObjectName(QStringLiteral("grpSample"));
    grpSample_->setMinimumSize(340, 240);
    new QVBoxLayout(grpSample_);
    grid->addWidget(grpSample_, 4, 0, 1, 3);
    grid->setRowStretch(4, 1);

    // ShowElementColors sets syncing_ around its own index changes, so the two ColorChosen
    // handlers below ignore them.
    connect(lstElements_, &QListWidget::currentRowChanged, this, [this] { ShowElementColors(); });
    connect(cbForeground_, &QComboBox::currentIndexChanged, this,
            [this] { ColorChosen(cbForeground_, true); });
    connect(cbBackground_, &QComboBox::currentIndexChanged, this,
            [this] { ColorChosen(cbBackground_, false); });
    connect(cbSpeed_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Ignores the index that ShowOptions sets and the -1 of an emptied list, so only a user's
        // choice loads a preset over the element colours.
        if (syncing_ || index < 0) return;
        LoadPreset(index);
        options_.ColorSpeed = index;
        // The colour boxes and the sample then follow the new scheme.
        ShowElementColors();
        RecolorSample();
    });
    return page;
}

std::string TFrmEditorProperties::IniPath() const {
    // A path function given to the constructor wins; without one, the standard ini path is used.
    return iniPath_ ? iniPath_() : pc_dirs::IniFilePath();
}

// ---------------------------------------------------------------- settings

void TFrmEditorProperties::LoadSettings(const platform::TIniFile& ini) {
    // Colours kept under an older version's keys move to the new ones; a
    // file that cannot be written has them moved in memory at each start.
    platform::TIniFile old(ini.FileName());
    // The conversion works on its own TIniFile over the same file name, between BeginUpdate and
    // EndUpdate, while ini itself is only read.
    old.BeginUpdate();
    const bool converted = ConvertOldColorKeys(old);
    // After a conversion the options come from the converted handle, which holds the moved values
    // even if it is never written.
    options_ = ReadEditorOptions(converted ? old : ini);
    if (converted) {
        try {
            // A failed write is swallowed, and the options already read stay in force.
            old.EndUpdate();
        } catch (const std::exception&) {
        }
    }
    // The controls and the sample follow the loaded options.
    ShowOptions();
    RecolorSample();
}

void TFrmEditorProperties::SaveSettings(platform::TIniFile& ini) {
    // Writes options_, not the controls; accept calls ReadControls first.
    WriteEditorOptions(ini, options_);
}

void TFrmEditorProperties::SetOptions(const TEditorOptions& options) {
    // Replaces the options without touching the ini file; the controls and the sample follow.
    options_ = options;
    ShowOptions();
    RecolorSample();
}

void TFrmEditorProperties::GetElementColors(int element, TColorPair& pair) const {
    // Resolved, so an automatic colour comes back as the Font colour. An element out of range is
    // clamped: -1 gives Font and 9 gives Brace matching.
    const TColorTable table = ResolveColorTable(options_.Colors);
    pair = table[static_cast<size_t>(std::clamp(element, 0, static_cast<int>(table.size()) - 1))];
}

TEditorFont TFrmEditorProperties::EditorFont() const {
    // Read from the controls rather than options_, so the sample shows a font before OK. The size
    // goes over as the text in the box, typed or chosen.
    return MakeEditorFont(cbFontName_->currentText().toStdString(),
                          cbFontSize_->currentText().toStdString(), chkItalic_->isChecked(),
                          chkBold_->isChecked(), chkUnderline_->isChecked());
}

void TFrmEditorProperties::ShowOptions() {
    // Without syncing_, the changes below would fire handlers that rewrite options_. For example,
    // setting cbSpeed_ would load a preset over o.Colors.
    syncing_ = true;
    const TEditorOptions& o = options_;
    chkVScroll_->setChecked(o.VScroll);
    chkHScroll_->setChecked(o.HScroll);
    chkSyntax_->setChecked(o.SyntaxHighlighting);
    chkBrackets_->setChecked(o.AutoHighlightBrackets);
    chkAutoIndent_->setChecked(o.AutoIndent);
    chkWordStar_->setChecked(o.WordStar);
    chkAutoBrace_->setChecked(o.AutoPositionBrace);
    edtTabSize_->setText(QString::number(o.TabSize));
    (o.RealTabs ? rbKeepTabs_ : rbSpaces_)->setChecked(true);
    chkLeftMargin_->setChecked(o.LeftMarginVisible);
    edtLeftMargin_->setText(QString::number(o.LeftMarginWidth));
    chkRightMargin_->setChecked(o.RightMarginVisible);
    edtRightMargin_->setText(QString::number(o.RightMarginWidth));
    chkLineNumbers_->setChecked(o.LineNumbersVisible);
    // A stored family this system lacks stays the choice; it draws in the
    // system's fixed font.
    const QString family = Q(o.Font.Name);
    // Inserted at the top so that setCurrentText can select it; it stays in the list afterwards.
    if (cbFontName_->findText(family) < 0) cbFontName_->insertItem(0, family);
    cbFontName_->setCurrentText(family);
    cbFontSize_->setCurrentText(QString::number(o.Font.Size));
    chkItalic_->setChecked(o.Font.Italic);
    chkBold_->setChecked(o.Font.Bold);
    chkUnderline_->setChecked(o.Font.Underline);
    // A stored ColorSpeed out of range shows the nearest preset: 7 shows the last and -2 the
    // first.
    cbSpeed_->setCurrentIndex(std::clamp(o.ColorSpeed, 0, kColorPresetCount - 1));
    // Cleared before the updates below, since UpdateFontSample returns while syncing_ is set.
    syncing_ = false;
    UpdateMarginFields();
    UpdateFontSample();
    ShowElementColors();
}

QLineEdit* TFrmEditorProperties::ReadControls() {
    TEditorOptions& o = options_;
    QLineEdit* bad = nullptr;
    // A field that holds no number, or one its option does not take, keeps
    // its value; the first such field is where the dialog stays.
    const auto number = [&bad](QLineEdit* field, const char* hint, int min, int max, int& value) {
        if (!ReadIntegerField(field->text().toStdString(), hint, min, max, value) && bad == nullptr)
            bad = field;
    };
    o.VScroll = chkVScroll_->isChecked();
    o.HScroll = chkHScroll_->isChecked();
    o.SyntaxHighlighting = chkSyntax_->isChecked();
    o.AutoHighlightBrackets = chkBrackets_->isChecked();
    o.AutoIndent = chkAutoIndent_->isChecked();
    o.WordStar = chkWordStar_->isChecked();
    o.AutoPositionBrace = chkAutoBrace_->isChecked();
    number(edtTabSize_, "Tab size", TEditorBase::kMinTabSize, TEditorBase::kMaxTabSize, o.TabSize);
    o.RealTabs = rbKeepTabs_->isChecked();
    o.LeftMarginVisible = chkLeftMargin_->isChecked();
    number(edtLeftMargin_, "Left margin width", 0, kMaxLeftMarginWidth, o.LeftMarginWidth);
    o.RightMarginVisible = chkRightMargin_->isChecked();
    number(edtRightMargin_, "Right margin", 0, TEditorBase::kMaxColumn, o.RightMarginWidth);
    o.LineNumbersVisible = chkLineNumbers_->isChecked();
    // The font and preset are taken even when a number field failed; only the bad numbers keep
    // their old values.
    o.Font = EditorFont();
    o.ColorSpeed = cbSpeed_->currentIndex();
    KeepInRange(o);
    // Null when every field was read, and accept then saves.
    return bad;
}

void TFrmEditorProperties::UpdateMarginFields() {
    // A disabled field keeps its text, and ReadControls still reads it on OK.
    edtLeftMargin_->setEnabled(chkLeftMargin_->isChecked());
    edtRightMargin_->setEnabled(chkRightMargin_->isChecked());
}

void TFrmEditorProperties::UpdateFontSample() {
    // Skipped during ShowOptions, which calls this once after all the font controls are set.
    if (syncing_) return;
    fontSample_->setFont(EditorQFont(EditorFont()));
}

// ---------------------------------------------------------------- colours

void TFrmEditorProperties::ShowColor(QComboBox* box, TWinColor color) {
    // The lookup is by item data, so kNoColor finds "Automatic".
    int index = box->findData(QVariant::fromValue<qulonglong>(color));
    if (index < 0) {
        // A colour of no name gets an entry of its own before "Custom...".
        index = box->count() - 1;
        // The label is QColor::name, the #rrggbb form.
        box->insertItem(index, Swatch(color), WinColor(color).name(),
                        QVariant::fromValue<qulonglong>(color));
    }
    box->setCurrentIndex(index);
}

void TFrmEditorProperties::ShowElementColors() {
    // max keeps row -1, which means no current item, on Font.
    const int element = std::max(0, lstElements_->currentRow());
    const TColorPair& pair = options_.Colors[static_cast<size_t>(element)];
    // Saved and restored rather than cleared, so a caller that has set syncing_ still has it set
    // afterwards.
    const bool was = syncing_;
    syncing_ = true;
    ShowColor(cbForeground_, pair.Fg);
    ShowColor(cbBackground_, pair.Bg);
    syncing_ = was;
}

void TFrmEditorProperties::ColorChosen(QComboBox* box, bool foreground) {
    // Ignores the index changes that ShowElementColors makes.
    if (syncing_) return;
    const int element = std::max(0, lstElements_->currentRow());
    TColorPair& pair = options_.Colors[static_cast<size_t>(element)];
    // A reference into options_.Colors, so the choice takes effect at once, before OK; Cancel
    // undoes it by reloading the ini file.
    TWinColor& target = foreground ? pair.Fg : pair.Bg;
    const qulonglong data = box->currentData().toULongLong();
    if (data == kCustomItem) {
        // The picker starts on white for an automatic colour.
        const QColor start = target == kNoColor ? QColor(Qt::white) : WinColor(target);
        const QColor chosen = QColorDialog::getColor(start, this);
        // A cancelled picker leaves target as it was. A chosen colour is packed with red in the
        // low byte: red 0x12, green 0x34 and blue 0x56 give 0x563412.
        if (chosen.isValid())
            target = static_cast<TWinColor>(chosen.red()) |
                     static_cast<TWinColor>(chosen.green()) << 8 |
                     static_cast<TWinColor>(chosen.blue()) << 16;
        // The box still shows "Custom...". This puts it back on the element's colour, which is now
        // the chosen one with an entry of its own.
        ShowElementColors();
    } else {
        // "Automatic" or a named or inserted colour. The data fits TWinColor, since only
        // kCustomItem lies above 32 bits.
        target = static_cast<TWinColor>(data);
    }
    RecolorSample();
}

// ---------------------------------------------------------------- the sample

void TFrmEditorProperties::MakeSample() {
    // Called from showEvent when no sample exists, and hideEvent destroys the sample again, so a
    // hidden dialog holds no sample editor.
    sample_ = std::make_unique<TOvcTextFileEditorSyntax>();
    TOvcTextFileEditorSyntax& ed = *sample_;
    ed.SetEditorType(SyntaxColoringEditor);
    std::string text;
    // Every line ends in CRLF, the last one too.
    for (const std::string& line : SampleLines()) text += line + "\r\n";
    ed.SetText(text);
    ed.SetReadOnly(true);
    ed.SampleEditor = true;
    ed.SampleSelectedLine = kSampleSelectedLine;
    // The selection runs from column 1 of the selected line to column 1 of the next line, so that
    // whole line shows in the Selection colours.
    ed.SetSelection(kSampleSelectedLine, 1, kSampleSelectedLine + 1, 1, false);
    // Marks a brace and its partner on one line, so the Brace matching colours show in the sample.
    ed.SetBraceHighlight(true, kSampleBraceLine, kSampleBraceCol, kSampleBraceLine,
                         kSamplePartnerCol);
    ed.SetShowRightMargin(true);
    ed.SetRightMargin(80);
    ed.SetShowNewMargin(true);
    ed.SetLeftMargin(20);
    // The view draws ed and goes into the grpSample_ layout made in MakeColorPage.
    sampleView_ = std::make_unique<TSourceEditorView>(ed, grpSample_);
    sampleView_->setObjectName(QStringLiteral("SampleEditor"));
    grpSample_->layout()->addWidget(sampleView_.get());
    // The font comes from the controls and the colours from options_, as they are now.
    ed.SetFont(EditorFont());
    RecolorSample();
}

void TFrmEditorProperties::RecolorSample() {
    // Does nothing while no sample exists; MakeSample colours the sample when it builds it.
    if (sample_) sample_->SetColors(ResolveColorTable(options_.Colors));
}

void TFrmEditorProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as one from the window system, keeps the page and the sample. A
    // show by the program opens on the General page.
    if (event->spontaneous()) return;
    pages_->setCurrentIndex(0);
    if (!sample_) MakeSample();
}

void TFrmEditorProperties::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous()) return;
    // The view goes first, because it refers to the editor.
    sampleView_.reset();
    sample_.reset();
}

// ---------------------------------------------------------------- OK and Cancel

void TFrmEditorProperties::accept() {
    // ReadControls has already stored every valid value in options_.
    if (QLineEdit* bad = ReadControls()) {
        // The field shows the value it keeps, and the dialog stays open on
        // it with every other choice.
        ShowOptions();
        // Switches to whichever page holds the field.
        for (int i = 0; i < pages_->count(); ++i)
            if (pages_->widget(i)->isAncestorOf(bad)) pages_->setCurrentIndex(i);
        bad->setFocus();
        bad->selectAll();
        return;
    }
    // The fields show what is in force, a number kept to its range too.
    ShowOptions();
    try {
        platform::TIniFile ini(IniPath());
        // Opening the file, BeginUpdate, SaveSettings or EndUpdate may throw; any of these lands
        // in the catch.
        ini.BeginUpdate();
        SaveSettings(ini);
        ini.EndUpdate();
    } catch (const std::exception& e) {
        // The window stays open with the options for another OK; Cancel
        // throws them away.
        shell::ErrorBox(e.what());
        return;
    }
    // Closing first hides the dialog, which drops the sample before OnOptionsAccepted runs.
    QDialog::accept();
    if (OnOptionsAccepted) OnOptionsAccepted();
}

void TFrmEditorProperties::reject() {
    // The changes are dropped: the options are those of qel.ini again. A
    // file that cannot be read any more is told, and the window closes.
    try {
        // LoadSettings also resets the controls and the sample, so the next show starts from the
        // file.
        LoadSettings(platform::TIniFile(IniPath()));
    } catch (const std::exception& e) {
        shell::ErrorBox(e.what());
    }
    // The dialog closes whether or not the reload succeeded.
    QDialog::reject();
}

}  // namespace editor
