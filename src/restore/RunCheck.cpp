/*
 * Tests a list against the file system in stages, and the first stage that fails decides the
 * answer: the base folder, then the first line, then the rows. Rows are turned into paths twice,
 * without the conversion to look for OLD and with it to look for the object. IsFolderOwnRow keeps
 * the folder's own row from counting as proof that the list fits. Problem stays None when no stage
 * objects.
 */
#include "RunCheck.h"

#include <memory>

#include "ListReader.h"
#include "RowPaths.h"
#include "platform/text/Errors.h"

bool IsFolderOwnRow(const AnsiString& fileField) {
    const std::size_t n = fileField.size();
    if (fileField == ".") return true;
    // The byte type matters because in a double-byte character the second byte can equal a
    // backslash; such a name ending in "." is an ordinary row.
    return n >= 2 && fileField[n - 1] == '.' && fileField[n - 2] == '\\' &&
           ByteType(fileField, n - 2) == ByteKind::Single;
}

RunCheck CheckRun(FileSystem& files, const OptionSet& options, const AnsiString& listFile) {
    RunCheck check;
    OptionSet scratch;
    scratch.ListType = options.ListType;
    scratch.FileColumn = options.FileColumn;
    scratch.AtbColumn = options.AtbColumn;
    scratch.HasHeader = options.HasHeader;
    scratch.BasePath = options.BasePath;
    scratch.SrcPath = options.SrcPath;
    scratch.ConvPath = options.ConvPath;
    scratch.ListFile = listFile;

    if (!scratch.BasePath.empty()) {
        const std::uint32_t base = files.GetAttributes(scratch.BasePath);
        if (base == fileattr::Invalid || !(base & fileattr::Directory)) {
            check.Problem = RunProblem::BaseMissing;
            check.Detail = scratch.BasePath;
            return check;
        }
    }

    std::unique_ptr<ListStream> lines;
    std::string_view line;
    try {
        lines = std::make_unique<ListStream>(files, listFile);
        if (!lines->Next(line)) {
            check.Problem = RunProblem::Empty;
            return check;
        }
        // As the run reads it: without a header, empty lines before the first row are no rows.
        ApplyNoHeaderDefaults(scratch);
        if (!scratch.HasHeader)
            while (line.empty() && lines->Next(line)) {
            }
        const AnsiString firstLine(line);
        const int fieldCount = ExamineFirstLine(firstLine, scratch);
        if (scratch.ListType == ListKind::Automatic) {
            // Reads the caller's FileColumn, since scratch has been through ExamineFirstLine by
            // now.
            check.Problem = options.FileColumn == -1 ? RunProblem::NotAList : RunProblem::NoListType;
            return check;
        }

        const RowPathResolver converting(scratch);
        const AnsiString oldUpper = AnsiUpperCase(scratch.SrcPath);
        // Must come after `converting` is built and before `plain`, which differ only in this
        // field.
        scratch.SrcPath.clear();
        const RowPathResolver plain(scratch);
        bool matched = oldUpper.empty(), exists = false, others = false;
        AnsiString firstOther;
        std::vector<AnsiString> fields(RowFieldsToSplit(fieldCount, scratch));
        std::size_t filled = 0;
        AnsiString path;
        // Without a header the first line is itself a row, so the loop takes it before calling
        // Next.
        bool haveRow = !scratch.HasHeader;
        line = firstLine;
        while (!(matched && exists) && (haveRow || lines->Next(line))) {
            haveRow = false;
            if (line.empty()) continue;
            filled = SplitListLine(line, fields.size(), fields, filled);
            const AnsiString& fileField = RowField(fields, scratch.FileColumn);
            // Stands before the own-row test, so the folder's own row can still satisfy the
            // conversion.
            if (!matched && !fileField.empty()) {
                plain.Resolve(fileField, path);
                matched = AnsiPos(oldUpper, AnsiUpperCase(path)) != 0;
            }
            if (IsFolderOwnRow(fileField)) continue;
            others = true;
            if (exists || fileField.empty()) continue;  // an empty name names nothing
            converting.Resolve(fileField, path);
            if (firstOther.empty()) firstOther = path;
            // With rows ".", "gone" and "here", of which only "here" exists, "." is skipped,
            // "gone" becomes firstOther, and "here" ends the loop once matched is true.
            exists = !path.empty() && files.GetAttributes(path) != fileattr::Invalid;
        }
        if (!matched) {
            check.Problem = RunProblem::ConversionUnmatched;
        } else if (others && !exists) {
            // A list holding just the folder's own row leaves others false and passes.
            check.Problem = RunProblem::NothingExists;
            check.Relative = scratch.ListType == ListKind::Relative;
            check.LookedIn = check.Relative ? ResolveRowPath(scratch, ".") : firstOther;
        }
    } catch (const Exception& e) {
        check.Problem = RunProblem::CannotRead;
        check.Detail = e.Message;
    }
    return check;
}
