// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/runreport.h"

#include "core/beforewriting.h"
#include "core/ioerror.h"
#include "core/media.h"
#include "core/outputtarget.h"
#include "core/paths.h"
#include "core/thumbnails.h"

namespace linkwerk {

// Turns the counts of a finished run into German phrases and joins them into one line. runReport
// leaves an optional remark empty when there is nothing to tell, and runSummary relies on that to
// skip it. Paths go through shownText before they are shown.
RunReport runReport(const Workspace& ws, const GenerateResult& result,
                    const RunReportWords& words) {
    RunReport report;
    report.written = ws.mode == Mode::OneFile
                         ? "Datei geschrieben: " + shownText(firstPagePath(ws))
                         : std::to_string(result.written) + " Seite(n) geschrieben in " +
                               shownText(paths::withTrailingSlash(perLinkFolder(ws)));
    report.pages = std::to_string(result.written) + " Seite(n) geschrieben";
    report.itemPages = std::to_string(result.itemPages) + " Seite(n) der Dateien";
    if (result.current > 0)
        report.current = std::to_string(result.current) + " schon aktuell";
    // Any of the three counts brings the whole phrase: with only missing thumbnails it still
    // starts with "0 Vorschaubild(er) erstellt, 0 schon aktuell".
    if (result.thumbsMade + result.thumbsKept + result.withoutThumb > 0) {
        report.thumbs = std::to_string(result.thumbsMade) + " Vorschaubild(er) erstellt, " +
                        std::to_string(result.thumbsKept) + " schon aktuell";
        if (result.withoutThumb > 0)
            report.thumbs += ", " + thumbs::missingText(result.withoutThumb);
    }
    for (const std::string& taken : result.thumbsTaken)
        report.thumbsTaken.push_back(thumbs::takenText(taken));
    if (result.unreadable > 0)
        report.unreadable = media::unreadableText(result.unreadable);
    if (result.gpsLinked > 0)
        report.gps = media::gpsText(result.gpsLinked);
    if (result.leftOut > 0)
        report.leftOut = shownText(leftOutText(result));
    if (const std::string w = unescapedNamesWarning(ws, words.escapeNeeded); !w.empty())
        report.unescaped = shownText(w);
    report.charsetNote = charsetNote(pageCharset(ws));
    if (pagesOutsideListedFolder(ws, words.pageFolder))
        report.outsideFolder = outsideFolderHint(words.subfolders);
    report.idleField = idleFieldHint(ws, words.fields);
    return report;
}

// Counts of pages follow after a comma, remarks after a dash.
std::string runSummary(const GenerateResult& result, const RunReport& report) {
    std::string done = report.written;
    // The count is asked here because runReport fills `itemPages` even for zero.
    if (result.itemPages > 0)
        done += ", " + report.itemPages;
    if (!report.current.empty())
        done += ", " + report.current;
    if (!report.thumbs.empty())
        done += " – " + report.thumbs;
    // Only the first of these messages goes into the line; the report keeps them all.
    if (!report.thumbsTaken.empty())
        done += " – " + report.thumbsTaken.front();
    // The order of this list is the order in the line. A new optional remark must be added here to
    // appear in the summary.
    for (const std::string* part :
         {&report.unreadable, &report.gps, &report.leftOut, &report.unescaped, &report.charsetNote,
          &report.outsideFolder, &report.idleField})
        if (!part->empty())
            done += " – " + *part;
    return done;
}

} // namespace linkwerk
