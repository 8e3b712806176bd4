#pragma once

#include <QTreeWidget>

namespace velmora::app {

// The report-style episode list: column 0 the episode label, column 1 the episode's page address.
// Rows and columns count from 0.
class EpisodeList : public QTreeWidget {
    Q_OBJECT

public:
    explicit EpisodeList(QWidget* parent = nullptr);

    int rowCount() const { return topLevelItemCount(); }
    void appendRow(const QString& label, const QString& address);
    void deleteAllRows() { clear(); }
    // -1 when no row is selected.
    int selectedRow() const;
    // Empty when row or column is out of range.
    QString cellText(int row, int column) const;
    // The first row whose label is label; -1 when none.
    int findLabel(const QString& label) const;
    // Marks a row as watched (drawn in a muted colour; the texts stay as they are).
    void setWatched(int row, bool watched);
    bool isWatched(int row) const;
    // How far the row was watched (0..1) and whether it was finished: the thin bar under its label.
    void setProgress(int row, double fraction, bool finished);
    // The row that plays carries the ▶ mark, whatever is selected; -1 for none.
    void setPlayingRow(int row);
    int playingRow() const;
    double progress(int row) const;  // -1 when the row has no bar
    bool isFinished(int row) const;
    // Selects the row and scrolls it into view.
    void selectRow(int row);

signals:
    // Any double-click on the rows area, on a row or not: the handler reads the selection itself.
    void listDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace velmora::app
