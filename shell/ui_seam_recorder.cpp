/*
 * Puts lambdas into the process-wide hooks on construction and empties those hooks on destruction.
 * The lambdas capture this and write to the recorder's own lists, so they must not outlive it.
 * Keep one recorder alive at a time: a second would replace the first one's hooks, and its
 * destructor would clear them.
 */
#include "shell/ui_seam_recorder.h"

#include "shell/command_ids.h"
#include "shell/display_options.h"

namespace shell {

UiSeamRecorder::UiSeamRecorder()
    : m_settingsPath(m_dir.filePath(QStringLiteral("config/barvane/BARVANE.INI"))) {
    SetMessageBoxHook([this](const MessageBoxCall& call) {
        m_boxes.append(call);
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        // The mask drops the icon bits, so MB_YESNO | MB_ICONQUESTION (0x0024) still compares as
        // 0x0004 and answers IDYES.
        return (call.Type & MB_BUTTON_MASK) == MB_YESNO ? IDYES : IDOK;
    });
    SetBeepHook([this](unsigned type) { m_beeps.append(type); });
    SetOpenUrlHook([this](const QUrl& url) {
        m_urls.append(url);
        return m_openUrlResult;
    });
    SetSettingsFilePath(m_settingsPath);
    browser::SetVolumeSource([this] { return m_volumes; });
    ResetDisplayOptions();
}

void UiSeamRecorder::ResetDisplayOptions() {
    SetShownDateLayout(editing::DateLayout::MonthDayYear);
    SetNamesEncoding(OfferedEncodings().first());
}

void UiSeamRecorder::SetVolumes(const QStringList& volumes, const QString& current) {
    m_volumes = browser::VolumeList{};
    for (const QString& volume : volumes) m_volumes.Volumes.push_back(volume.toStdString());
    m_volumes.Current = current.toStdString();
}

UiSeamRecorder::~UiSeamRecorder() {
    SetMessageBoxHook({});
    SetBeepHook({});
    SetOpenUrlHook({});
    SetSettingsFilePath({});
    browser::SetVolumeSource({});
    ResetDisplayOptions();
}

QStringList UiSeamRecorder::MessageTexts() const {
    QStringList texts;
    for (const MessageBoxCall& call : m_boxes) texts.append(call.Text);
    return texts;
}

// Queued answers, volumes and the URL result stay, so a test can drop its records midway and keep
// its set-up.
void UiSeamRecorder::Clear() {
    m_boxes.clear();
    m_beeps.clear();
    m_urls.clear();
}

}  // namespace shell
