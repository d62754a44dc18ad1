/*
 * Looks up the grid's properties by name and reads or writes them through Qt's meta-object.
 * RowHeight, ColWidth and ColAlignment need an element, so they are matched by string instead and
 * handed to the typed calls. QMetaProperty::write tells only that a setter was called, not what it
 * returned, so m_lastOutcome is set to true before the write and read back after it.
 */
#include <QMetaProperty>
#include <cstring>

#include "shell/grid_control.h"

// The grid's properties reached by name.
namespace shell {

namespace {

bool IsName(const char* name, const char* want) {
    return name && std::strcmp(name, want) == 0;
}

// Properties that take a row or column as element instead of living in the meta-object.
bool IsElementProperty(const char* name) {
    return IsName(name, "RowHeight") || IsName(name, "ColWidth") || IsName(name, "ColAlignment");
}

}  // namespace

bool CGridControl::HasProperty(const char* name) const {
    if (IsElementProperty(name)) return true;
    if (!name) return false;
    // propertyOffset() is the index of the first property CGridControl itself declares, so an
    // inherited one such as "showGrid" counts as unknown, as does the -1 for a name not found.
    return metaObject()->indexOfProperty(name) >= CGridControl::staticMetaObject.propertyOffset();
}

long CGridControl::GetNumProperty(const char* name, int element) const {
    if (IsName(name, "RowHeight")) return RowHeight(element);
    if (IsName(name, "ColWidth")) return ColWidth(element);
    if (IsName(name, "ColAlignment")) return ColAlignment(element);
    if (!HasProperty(name)) return 0;
    const QMetaProperty prop = metaObject()->property(metaObject()->indexOfProperty(name));
    const QVariant value = prop.read(this);
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::Float:
            // Fractions are cut off: a FontSize of 9.75 reads as 9. A true reads as 1.
            return static_cast<long>(value.toDouble());
        default:
            return 0;
    }
}

bool CGridControl::SetNumProperty(const char* name, long value, int element) {
    if (IsName(name, "ColWidth")) return SetColWidth(element, static_cast<int>(value));
    if (IsName(name, "ColAlignment")) {
        return value < INT_MIN || value > INT_MAX ? Outcome(false)
                                                  : SetColAlignment(element, static_cast<int>(value));
    }
    // RowHeight ends here, as it has no setter; HasProperty alone would let it through to a lookup
    // that finds no index.
    if (IsElementProperty(name) || !HasProperty(name)) return Outcome(false);
    const QMetaProperty prop = metaObject()->property(metaObject()->indexOfProperty(name));
    if (!prop.isWritable()) return Outcome(false);
    QVariant v;
    switch (prop.metaType().id()) {
        case QMetaType::Int:
            // Where long has 64 bits, 4294967298 would otherwise be cast to 2 and applied.
            if (value < INT_MIN || value > INT_MAX) return Outcome(false);
            v = QVariant(static_cast<int>(value));
            break;
        case QMetaType::Bool:
            v = QVariant(value != 0);
            break;
        case QMetaType::Float:
            v = QVariant(static_cast<float>(value));
            break;
        default:
            return Outcome(false);
    }
    // A false left by an earlier refusal must not be taken for this write's result.
    m_lastOutcome = true;
    if (!prop.write(this, v)) return Outcome(false);
    return m_lastOutcome;
}

QString CGridControl::GetStrProperty(const char* name) const {
    if (!HasProperty(name) || IsElementProperty(name)) return {};
    const QMetaProperty prop = metaObject()->property(metaObject()->indexOfProperty(name));
    // A number is not turned into text: "Rows" gives an empty string here, not "8".
    if (prop.metaType().id() != QMetaType::QString) return {};
    return prop.read(this).toString();
}

bool CGridControl::SetStrProperty(const char* name, const QString& value) {
    if (!HasProperty(name) || IsElementProperty(name)) return Outcome(false);
    const QMetaProperty prop = metaObject()->property(metaObject()->indexOfProperty(name));
    if (!prop.isWritable() || prop.metaType().id() != QMetaType::QString) return Outcome(false);
    m_lastOutcome = true;
    if (!prop.write(this, value)) return Outcome(false);
    return m_lastOutcome;
}

bool CGridControl::SetFloatProperty(const char* name, float value) {
    if (!HasProperty(name) || IsElementProperty(name)) return Outcome(false);
    const QMetaProperty prop = metaObject()->property(metaObject()->indexOfProperty(name));
    // Takes float properties alone; "Rows" is refused even for 8.0.
    if (!prop.isWritable() || prop.metaType().id() != QMetaType::Float) return Outcome(false);
    m_lastOutcome = true;
    if (!prop.write(this, QVariant(value))) return Outcome(false);
    return m_lastOutcome;
}

}  // namespace shell
