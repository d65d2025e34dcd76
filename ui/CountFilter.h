#pragma once
// What may be typed into the count field.
#include <QObject>

#include <functional>

class QChar;

// Passes each character a key would type through `keyPress` (the field's
// own key handler), which blanks a character that may not go in; a key that
// types any blanked character is dropped. Keys that edit or move rather than
// type (Tab, Backtab, Delete) pass as they are.
class TCountFilter : public QObject {
public:
    TCountFilter(QObject* parent, std::function<void(QChar& key)> keyPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QChar& key)> keyPress_;
};
