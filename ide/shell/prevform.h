// The preview window of the print-preview component: the pages at a zoom
// from the list or the fit buttons, one or two side by side, an inch grid,
// the zoom and hand tools, page navigation and the print dialog; and the
// small "Go to Page Number" dialog.
#pragma once

#include <QDialog>
#include <QPoint>

#include "ide/shell/prevform_model.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace shell {

class TPreviewPrinter;
class TPreviewForm;

// One page panel; paints its page of the preview.
class TPagePanel final : public QWidget {
 public:
    TPagePanel(TPreviewForm& form, int offset);
    int Offset() const { return offset_; }

 protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

 private:
    TPreviewForm& form_;
    int offset_;  // 0 the current page, 1 the one beside it
};

class TGoPageForm final : public QDialog {
 public:
    TGoPageForm(int pageCount, int current, QWidget* parent = nullptr);
    int PageNumber() const;
    QSpinBox* Number() const { return number_; }

 private:
    QSpinBox* number_;
};

class TPreviewForm final : public QDialog {
 public:
    TPreviewForm(TPreviewPrinter& printer, QWidget* parent = nullptr);

    TPreviewPrinter& PreviewPrinter() { return printer_; }
    TPreviewZoom& Zoom() { return zoom_; }
    int PageIndex() const { return pageIndex_; }
    void SetPageIndex(int index);
    bool GridShown() const;
    bool HandTool() const;
    // Redoes the zoom and layout (twice, for scroll bars that come or go).
    void ZoomChanged();
    const TPreviewLayout& Layout() const { return layout_; }

    QComboBox* ZoomList() const { return zoomList_; }
    QLabel* PageLabel() const { return pageLabel_; }
    QLabel* ZoomLabel() const { return zoomLabel_; }
    QLabel* HintLabel() const { return hintLabel_; }
    QScrollArea* ScrollArea() const { return scroll_; }
    TPagePanel* FirstPanel() const { return first_; }
    TPagePanel* SecondPanel() const { return second_; }

    // The mouse on a page panel (panel coordinates).
    void PanelPressed(TPagePanel& panel, QMouseEvent* event);
    void PanelMoved(QMouseEvent* event);
    void PanelReleased();

 protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    QToolButton* Button(const char* name, const char* caption, const char* hint);
    void RunLayout();
    void UpdateNavigation();
    void GoToPage();

    TPreviewPrinter& printer_;
    TPreviewZoom zoom_;
    TPreviewLayout layout_;
    int pageIndex_ = 0;
    bool inLayout_ = false;
    bool panning_ = false;
    QPoint panFrom_;
    QComboBox* zoomList_;
    QToolButton *print_, *prev_, *next_, *fitPage_, *fitWidth_, *grid_, *zoomTool_, *handTool_,
        *one_, *two_, *close_;
    QToolButton *first_btn_, *prev_btn_, *next_btn_, *last_btn_, *goto_btn_;
    QLabel *pageLabel_, *zoomLabel_, *hintLabel_;
    QScrollArea* scroll_;
    QWidget* area_;
    TPagePanel *first_, *second_;
};

}  // namespace shell
