#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

namespace fixtures {

// A translation that puts every text of the program in brackets ("[Split Data]"), so that a widget
// test sees which texts reach the user through the translation. Installed while it lives.
class MarkingTranslator : public QTranslator {
  public:
    MarkingTranslator() { QCoreApplication::installTranslator(this); }
    ~MarkingTranslator() override { QCoreApplication::removeTranslator(this); }
    MarkingTranslator(const MarkingTranslator&) = delete;
    MarkingTranslator& operator=(const MarkingTranslator&) = delete;

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // Qt's own texts stay as they are.
        if (context == nullptr || sourceText == nullptr || context[0] == 'Q') return {};
        return u'[' + QString::fromUtf8(sourceText) + u']';
    }
};

// A text as the marking translation shows it.
inline bool IsMarked(const QString& text) {
    return text.startsWith(u'[') && text.endsWith(u']');
}

}  // namespace fixtures
