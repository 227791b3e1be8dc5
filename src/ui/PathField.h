// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QLineEdit>

namespace ui {

// A field that holds a file path. A path longer than the field is its tooltip, whole; and while
// the operator is not in the field, it shows the end of the path, the file name.
class PathField final : public QLineEdit {
    Q_OBJECT
public:
    PathField(const QString& path, QWidget* parent);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPath();
    bool fits() const;
};

} // namespace ui
