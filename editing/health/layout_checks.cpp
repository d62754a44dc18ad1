/*
 * Finds the field layout by which a security's bars can be read, and cross-checks the sources that
 * describe it. The opened handle locates the layout and says where it came from; that origin
 * decides which comparison makes sense and whether to go on. Field counts and record length are
 * then compared between the indexes, and the layout must fit the record shape before it is
 * returned. Disagreements are added to problems as text, and only some of them withhold the
 * layout.
 */
#include <algorithm>

#include "editing/health/directory_checker.h"
#include "qfile/data_file.h"
#include "qfile/emaster.h"
#include "qfile/file_names.h"
#include "qfile/master_directory.h"

// A security's field layout: its F<n>.DOP, the field bits and counts its indexes give, and the
// record shape they allow.
namespace editing::health {

// The security's field layout as the reader finds it (the handle's LocateListed); the problems found
// on the way go to problems. nullopt when there is none to read the bars by.
std::optional<qfile::FieldLayout> DirectoryChecker::CheckLayout(const qfile::SecurityEntry& security,
                                                                std::vector<std::string>& problems) {
    const qfile::MasterEntry& entry = security.Entry;
    const char* indexName = qfile::IndexFileName(security.Index);
    const std::string dopName = qfile::SecurityFileName(security.FileNumber(), "DOP");
    qfile::LayoutSource source;
    std::optional<qfile::FieldLayout> layout;
    // The source is looked at whether or not this succeeds, because its origin explains a failure.
    if (!qfile::Failed(m_opened.LocateListed(m_directory, security, &source))) {
        layout = m_opened.Layout();
    }
    // Prefers the name of the file actually found, which may be spelled differently from the one
    // built from the file number.
    const std::string dop = source.DopPath.empty() ? dopName : FileNameOf(source.DopPath);
    switch (source.Origin) {
        case qfile::LayoutOrigin::Dop: {
            // Columns are numbered from 1, with 0 for a field that is absent, so the highest
            // number is the count of fields named: columns 1 to 7 give 7.
            const int named = *std::max_element(layout->Column.begin(), layout->Column.end());
            const bool bits = security.Index == qfile::SecurityIndex::Xmaster;
            // A security listed in XMASTER has its count worked out from the field bits, while the
            // other indexes state theirs in the entry.
            const int count = bits ? qfile::FieldCountOfBits(security.FieldBits) : entry.FieldCount;
            if (named != count) {
                problems.push_back(dop + " names " + std::to_string(named) + " fields, " + indexName +
                                   (bits ? "'s field bits " : " ") + std::to_string(count));
            }
            break;
        }
        case qfile::LayoutOrigin::FieldBits:
        case qfile::LayoutOrigin::Standard:
            // These layouts come from the index itself, so there is no second source to compare
            // them with.
            break;
        case qfile::LayoutOrigin::DopUnreadable:
            problems.push_back(dop + " cannot be read");
            return std::nullopt;
        case qfile::LayoutOrigin::NoFieldBits:
            problems.push_back("XMASTER gives no field bits and there is no " + dopName);
            return std::nullopt;
        case qfile::LayoutOrigin::NoStandard:
            problems.push_back("there is no " + dopName + " and " + indexName + "'s " +
                               std::to_string(entry.FieldCount) + " fields have no standard layout");
            // Goes on where the two cases above return, so that the count checks below can still
            // report what else disagrees.
            break;
    }

    // Each field takes 4 bytes, so 7 fields need records of 28.
    if (security.Index == qfile::SecurityIndex::Master && entry.RecordLength != 4 * entry.FieldCount) {
        problems.push_back("MASTER's record length " + std::to_string(entry.RecordLength) +
                           " is not 4 times its " + std::to_string(entry.FieldCount) + " fields");
    }
    // Null when the security has no EMASTER record to compare with; its checks are then skipped.
    if (const std::uint8_t* record = EmasterRecordBytes(security.EmasterRecord)) {
        const qfile::EmasterRecord emaster = qfile::DecodeEmasterRecord(record);
        const int bitsCount = qfile::FieldCountOfBits(emaster.FieldBits);
        if (security.Index == qfile::SecurityIndex::Master && emaster.FieldCount != entry.FieldCount) {
            problems.push_back("EMASTER gives " + std::to_string(emaster.FieldCount) + " fields, MASTER " +
                               std::to_string(entry.FieldCount));
        }
        // Bits of 0 mean that none are given, which is not a disagreement with the count.
        if (emaster.FieldBits != 0 && bitsCount != emaster.FieldCount) {
            problems.push_back("EMASTER's field bits name " + std::to_string(bitsCount) +
                               " fields, its field count " + std::to_string(emaster.FieldCount));
        }
    }
    // Reading bars by a layout the record cannot hold would take fields from beyond its end, so
    // this problem withholds the layout.
    if (layout && qfile::Failed(qfile::CheckRecordShape(entry, *layout))) {
        problems.push_back("records of " + std::to_string(entry.RecordLength) + " bytes with " +
                           std::to_string(entry.FieldCount) + " fields cannot hold the field layout");
        return std::nullopt;
    }
    // Reported only: the layout is still returned, so callers must allow for a DATE column of 0.
    if (layout && !layout->Has(qfile::FieldDate)) {
        problems.push_back("the field layout has no DATE field");
    }
    return layout;
}

}  // namespace editing::health
