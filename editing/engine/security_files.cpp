/*
 * Turns a security key into the names and field layout a change to that security works with. The
 * steps run in a fixed order, each using what the one before filled in: index entry, layout, shape
 * check, DATE field, data file, then the names beside it. The first step that fails ends the
 * search with its own StepError and a sentence for the user. Nothing is written to the directory.
 */
#include "editing/engine/security_files.h"

#include <optional>

#include "editing/engine/master_date.h"
#include "qfile/data_file.h"
#include "qfile/file_names.h"
#include "qfile/status.h"

namespace editing {

StepStatus LocateSecurity(std::string_view directory, std::string_view key, SecurityFiles& security) {
    // Clears what an earlier call left; after a failure the struct may be partly filled, so only
    // an Ok status makes it usable.
    security = SecurityFiles{};
    qfile::QfStatus status = qfile::FindSecurity(directory, key, security.Listed, security.Directory);
    // Tested ahead of the general failure below, so that an unlisted key is told apart from an
    // unreadable index.
    if (status == qfile::QfStatus::FileNotFound) {
        return StepFailed(StepError::NotListed,
                          "no MASTER below " + std::string(directory) + " lists " + std::string(key));
    }
    if (qfile::Failed(status)) {
        return StepFailed(StepError::MasterUnreadable, "a MASTER below " + std::string(directory) +
                                                           " cannot be read while looking for " +
                                                           std::string(key));
    }
    security.Entry = security.Listed.Entry;
    const int n = security.Entry.FileNumber;
    const char* extension = security.Listed.DataExtension();
    // Where the layout comes from, for the messages: F<n>.DOP, or the field bitset of an XMASTER
    // security without one.
    const auto layoutName = [&security, n] {
        // Reads Listed and Directory when called, so it is of use only once FindSecurity has
        // filled them.
        if (security.Listed.Index != qfile::SecurityIndex::Master &&
            !qfile::FindSecurityFile(security.Directory, n, "DOP")) {
            return std::string("of ") + qfile::IndexFileName(security.Listed.Index) + " for " +
                   qfile::SecurityFileName(n, security.Listed.DataExtension());
        }
        return qfile::SecurityFileName(n, "DOP");
    };
    status = qfile::LoadSecurityLayout(security.Directory, security.Listed, security.Layout);
    if (qfile::Failed(status)) {
        return StepFailed(StepError::LayoutUnreadable, "cannot read the field layout " + layoutName());
    }
    // The record length and field count come from the index entry, the layout from elsewhere, so
    // the two can disagree.
    if (qfile::Failed(qfile::CheckRecordShape(security.Entry, security.Layout))) {
        return StepFailed(StepError::LayoutRefused,
                          "records of " + std::to_string(security.Entry.RecordLength) + " bytes with " +
                              std::to_string(security.Entry.FieldCount) +
                              " fields do not fit the field layout " + layoutName());
    }
    if (!security.Layout.Has(qfile::FieldDate)) {
        return StepFailed(StepError::LayoutRefused,
                          "the field layout " + layoutName() + " has no DATE field");
    }
    const std::optional<std::string> data = qfile::FindSecurityFile(security.Directory, n, extension);
    if (!data) {
        return StepFailed(StepError::OpenFailed,
                          qfile::SecurityFileName(n, extension) + " is missing in " + security.Directory);
    }
    // Built from the name found on disk, not from the number: f7.dat gives f7.TMP's equivalent in
    // its own case, f7.tmp, then f7.tmb and f7.bak.
    security.DataName = FileNameOf(*data);
    security.TempName = SiblingName(security.DataName, "TMP");
    security.BackupTempName = SiblingName(security.DataName, "TMB");
    security.BackupName = SiblingName(security.DataName, "BAK");
    return {};
}

}  // namespace editing
