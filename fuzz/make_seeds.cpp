// Writes the seed corpora of the fuzz targets: portfolios built with the fixture writer, packed into
// each target's input format. Usage: make_seeds OUTPUT_DIRECTORY (one sub-directory per target).

#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/rewrite_input.h"
#include "tests/support/portfolio_fixture.h"

namespace fs = std::filesystem;

namespace {

// Writes the seeds of one target into one directory. Names are numbered in the order of the Add
// calls, so a seed inserted in the middle renames those after it.
class SeedWriter {
  public:
    SeedWriter(fs::path directory) : m_directory(std::move(directory)) {
        fs::create_directories(m_directory);
    }
    void Add(const std::vector<std::uint8_t>& input) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%03d", m_next++);
        fuzzing::WriteBytes(m_directory / name, input);
    }
    void Add(const std::string& text) { Add(std::vector<std::uint8_t>(text.begin(), text.end())); }

  private:
    fs::path m_directory;
    int m_next = 0;
};

// The file number is narrowed to eight bits, so it must stay within 0 to 255; 256 would become 0.
// Callers that set their own bars or records pass 0 for bars.
fixtures::Security Listed(int fileNumber, std::string name, std::string symbol, int bars = 3) {
    fixtures::Security s;
    s.FileNumber = static_cast<std::uint8_t>(fileNumber);
    s.IssueName = std::move(name);
    s.Symbol = std::move(symbol);
    s.Bars = fixtures::MakeDailyBars(bars, 1995, 3, 15);
    return s;
}

std::shared_ptr<fixtures::Portfolio> Holding(std::vector<fixtures::Security> securities) {
    auto p = std::make_shared<fixtures::Portfolio>();
    for (auto& s : securities) {
        p->Add(std::move(s));
    }
    return p;
}

// Tries the three spellings in order and takes the first regular file. PackTree looks at the
// spelling that was found to set its flag.
std::optional<fs::path> MasterIn(const fs::path& directory) {
    for (const char* name : {"MASTER", "master", "Master"}) {
        if (fs::is_regular_file(directory / name)) {
            return directory / name;
        }
    }
    return std::nullopt;
}

// A tree on disk packed as the tree target reads it: the key, then one chunk per directory in the
// order the target hands them out. flags: extra flags by directory path relative to the top.
std::vector<std::uint8_t> PackTree(const fs::path& top, const std::string& key,
                                   const std::map<std::string, std::uint8_t>& flags = {}) {
    std::vector<std::uint8_t> input;
    fuzzing::AppendChunk(input, key);
    // A queue gives breadth-first order: a top holding A and B, with A1 and A2 inside A, is packed
    // as top, A, B, A1, A2. Visited directories are not remembered, so a tree that led back to
    // itself would never end.
    std::deque<fs::path> pending{top};
    while (!pending.empty()) {
        const fs::path directory = pending.front();
        pending.pop_front();
        // The top itself has the relative path ".", so that is its key in flags; deeper
        // directories are named like "A/A1".
        const std::string relative = fs::relative(directory, top).string();
        std::uint8_t flag = flags.contains(relative) ? flags.at(relative) : 0;
        // A MASTER can name a directory that does not exist on disk. It still gets a chunk, marked
        // 0x08, because leaving it out would shift every later chunk to the wrong directory.
        const std::optional<fs::path> master =
            fs::is_directory(directory) ? MasterIn(directory) : std::nullopt;
        std::vector<std::uint8_t> chunk;
        if (!master) {
            flag |= 0x08;
        } else if (master->filename() == "master") {
            flag |= 0x01;
        }
        chunk.push_back(flag);
        // With 0x02 the chunk is the flag byte alone and no names are queued, so nothing below
        // that directory is packed.
        if (master && (flag & 0x02) == 0) {
            const std::vector<std::uint8_t> bytes = fuzzing::ReadBytes(*master);
            chunk.insert(chunk.end(), bytes.begin(), bytes.end());
            // The names come from the MASTER bytes and not from a directory listing, because the
            // target hands out its chunks in the order this function gives.
            for (const std::string& name : fuzzing::SubdirectoryNames(bytes)) {
                pending.push_back(directory / name);
            }
        }
        fuzzing::AppendChunk(input, chunk);
    }
    return input;
}

void MasterTreeSeeds(const fs::path& out) {
    SeedWriter seeds(out / "master_tree");
    // The temporary directory lives only for one call, so the tree is packed into memory before it
    // goes.
    auto packed = [&](const fixtures::Portfolio& portfolio, const std::string& key,
                      const std::map<std::string, std::uint8_t>& flags = {}) {
        fixtures::TempDir dir;
        fixtures::WritePortfolio(dir.Path(), portfolio);
        seeds.Add(PackTree(dir.Path(), key, flags));
    };

    fixtures::Portfolio flat;
    flat.Add(Listed(1, "IBM CORP", "IBM"))
        .Add(Listed(2, "BERKSHIRE A", "BRK A"))
        .Add(Listed(3, "T-BOND", "TU2"));
    // One key is a symbol with a blank inside, the other an issue name in a different letter case
    // from the one listed.
    packed(flat, "BRK A");
    packed(flat, "ibm corp");

    // T with A (holding A1, A2) and B; the key only in A2.
    auto a = std::make_shared<fixtures::Portfolio>();
    a->AddSubDirectory("A1", Holding({Listed(4, "IN A1", "A1X")}));
    a->AddSubDirectory("A2", Holding({Listed(5, "IN A2", "A2X")}));
    fixtures::Portfolio tree;
    tree.Add(Listed(1, "TOP", "TOPX"))
        .AddSubDirectory("A", a)
        .AddSubDirectory("B", Holding({Listed(6, "IN B", "BX")}));
    packed(tree, "A2X");
    packed(tree, "NOWHERE", {{"A/A1", 0x04}});

    // A chain deeper than the walk goes.
    std::shared_ptr<fixtures::Portfolio> chain = Holding({Listed(1, "LEVEL 35", "L35")});
    // Built from the inside out: each pass wraps the chain so far in a new portfolio, so level 0
    // ends up on top and 36 portfolios are nested. The key names the one 33 levels below the top.
    for (int level = 34; level >= 0; --level) {
        auto up = Holding({Listed(1, "LEVEL " + std::to_string(level), "L" + std::to_string(level))});
        up->AddSubDirectory("D", chain);
        chain = up;
    }
    packed(*chain, "LEVEL 33");

    // A directory listed several times and a link back to the top.
    auto shared = Holding({Listed(2, "SHARED", "SH")});
    shared->AddSubDirectory("SUB", Holding({Listed(3, "DEEPER", "DP")}));
    fixtures::Portfolio repeated;
    repeated.AddSubDirectory("S", shared)
        .AddSubDirectory("S")
        .AddSubDirectory("s")
        .AddSubDirectory("LOOP", Holding({}));
    // The 0x02 flag reduces LOOP to its flag byte, so the bytes of its own MASTER are left out.
    packed(repeated, "NOWHERE", {{"LOOP", 0x02}});

    // Cut short, counts that disagree with the file, NUL padding, lower-case names.
    fixtures::Portfolio odd;
    odd.Case = fixtures::NameCase::Lower;
    fixtures::Security padded = Listed(1, "PADDED", "PAD");
    padded.TextPad = '\0';
    // The second name holds <DIR> but starts with a blank, so SubdirectoryOf does not take it for
    // a sub-directory.
    odd.Add(padded).Add(Listed(2, " <DIR>    <DIR>", "SPACE"));
    // The header claims five entries where two were added, and the three trailing bytes are too
    // few for a 53-byte record.
    odd.EntryCount = 5;
    odd.MasterTrailingBytes = {1, 2, 3};
    packed(odd, "PAD");
    fixtures::Portfolio negative;
    negative.Add(Listed(1, "X", "X"));
    // MasterEntryCount reads a negative count as a claim of 65535 records, against the single one
    // present.
    negative.EntryCount = -3;
    packed(negative, "X");
}

void FieldLayoutSeeds(const fs::path& out) {
    SeedWriter seeds(out / "field_layout");
    using fixtures::Field;
    seeds.Add(fixtures::DopTextFor(fixtures::StandardFields(7)));
    seeds.Add(fixtures::DopTextFor(fixtures::StandardFields(5, true)));
    seeds.Add(fixtures::DopTextFor({{Field::Date, 0, 0}, {Field::Close, -3, 4}, {Field::Vol, 100, 1000}}));
    // By the fuzz target's reference reading, Date gets column 1, VOLUME matches VOL as a prefix
    // and gets column 2 with codes 5 and 0, and OI gets column 3 with -7 and 2. The unquoted DATE
    // loses its first letter and matches nothing; neither do UNKNOWN and the last byte.
    seeds.Add(std::string("\"Date\",0,0\n\"VOLUME\",,,5\n,,\"OI\",-7,2\nDATE,0,0\n\"UNKNOWN\",1,1\n\x1a"));
    // The first line is cut after 79 characters, before its commas, so CLOSE gets codes 0 and 0;
    // the rest, with 3 and 4, starts with blanks and matches no name. HIGH gets 12 and -42, as a
    // code ends at the first character that is no digit.
    seeds.Add(std::string("\"CLOSE\"") + std::string(90, ' ') + ",3,4\r\n\"HIGH\", \t+12,-0042junk\r\n");
    // The first line saturates at 32767 and -32768. The second names the same field again and
    // replaces it, leaving column 2 with codes 1 and 2.
    seeds.Add(std::string("\"DATE\",99999999999,-99999999999\n\"DATE\",1,2\n"));
}

// Journal bodies without their "end" line: the target seals them.
void JournalSeeds(const fs::path& out) {
    SeedWriter seeds(out / "change_journal");
    seeds.Add(
        std::string("BARVANE CHANGE 1\nprimary MASTER\nrename F7.TMP F7.DAT 140 00000000000000ff\n"
                    "rename MASTER.NEW MASTER 13568 0123456789abcdef\n"));
    // Unlike the first body, this one has header number 2 and holds label and append lines.
    seeds.Add(
        std::string("BARVANE CHANGE 2\nprimary MASTER\nlabel 1700000000 757064617465 -\n"
                    "append F7.DAT 12 00000300 00000400 08090a0b 09080706\n"
                    "append F300.MWD 8 0000020000000000 0000030000000000 0102 0a0b0c0d0e0f0001\n"
                    "rename XMASTER.NEW XMASTER 300 0000000000000001\n"));
}

void CsvSeeds(const fs::path& out) {
    SeedWriter seeds(out / "csv_bars");
    // Dates with dashes, and the Time and OpenInterest columns present but empty.
    seeds.Add(std::string(
        "Date,Time,Open,High,Low,Close,Volume,OpenInterest\n1995-01-02,,19.75,20.5,19.5,20,1000,\n"
        "1995-01-03,,20,20.625,19.625,20.125,1001,\n"));
    // Semicolons, dates without separators, and a second time that has lost its leading zero.
    seeds.Add(
        std::string("Date;Time;Open;High;Low;Close;Vol;OI\n20240102;093000;1.5;2;1;1.75;10;3\n"
                    "20240102;93100;1.75;2;1.5;1.5;20;4\n"));
    // A byte order mark, tabs, quoted fields and no Open column. The last row has a value close to
    // the largest float, one below the smallest normal float, and a close that is not a number.
    seeds.Add(std::string(
        "\xEF\xBB\xBF\"Date\"\t\"High\"\t\"Low\"\t\"Close\"\r\n\"2099-12-31\"\t\"2\"\t\"1\"\t\"1e1\"\r\n"
        "1900-01-01\t3.4e38\t1e-40\tx\r\n"));
    // Date and time share a column, parted once by a blank and once by a T. The last row has a day
    // that does not exist and no values.
    seeds.Add(
        std::string("Datetime,Open,High,Low,Close,Adj Close,Volume\n2024-01-02 09:30:00,1,2,0.5,1.5,1.4,1\n"
                    "2024-01-02T09:35,1,2,0.5,1.5,1.4,\n2024-02-30,,,,,,\n"));
}

// The packing of the data file target: entry bytes, DOP text, DAT bytes, parameters.
std::vector<std::uint8_t> PackDataFile(const fixtures::Security& security, std::uint8_t flags,
                                       std::uint16_t capacity, std::uint16_t day) {
    fixtures::TempDir dir;
    fixtures::Portfolio portfolio;
    portfolio.Add(security);
    fixtures::WritePortfolio(dir.Path(), portfolio);
    const std::vector<std::uint8_t> master = fuzzing::ReadBytes(dir / "MASTER");
    std::vector<std::uint8_t> input;
    // Record 0 of the MASTER is its header, so the only entry is the second 53 bytes.
    fuzzing::AppendChunk(input, std::span(master).subspan(53, 53));
    const fs::path dop =
        dir / fixtures::SecurityFileName(security.FileNumber, "DOP", fixtures::NameCase::Upper);
    const fs::path dat =
        dir / fixtures::SecurityFileName(security.FileNumber, "DAT", fixtures::NameCase::Upper);
    // A file that was not written becomes an empty chunk, which keeps the later chunks in their
    // places.
    fuzzing::AppendChunk(input, fs::exists(dop) ? fuzzing::ReadBytes(dop) : std::vector<std::uint8_t>{});
    fuzzing::AppendChunk(input, fs::exists(dat) ? fuzzing::ReadBytes(dat) : std::vector<std::uint8_t>{});
    // Capacity and day go out low byte first: a day of 12500, 0x30D4, becomes D4 30. The last two
    // bytes are zero in all these seeds.
    const std::uint8_t parameters[] = {flags,
                                       static_cast<std::uint8_t>(capacity & 0xFF),
                                       static_cast<std::uint8_t>(capacity >> 8),
                                       static_cast<std::uint8_t>(day & 0xFF),
                                       static_cast<std::uint8_t>(day >> 8),
                                       0,
                                       0};
    fuzzing::AppendChunk(input, parameters);
    return input;
}

void DataFileSeeds(const fs::path& out) {
    SeedWriter seeds(out / "data_file");
    using fixtures::Field;
    fixtures::Security daily = Listed(1, "DAILY", "DLY", 60);
    seeds.Add(PackDataFile(daily, 0, 7, 12500));

    fixtures::Security noDop = Listed(2, "NO DOP", "ND", 10);
    noDop.Fields = fixtures::StandardFields(5);
    noDop.Bars = fixtures::MakeDailyBars(10, 2001, 12, 28);
    // No DOP is written, so the DOP chunk of this seed is empty.
    noDop.WriteDop = false;
    seeds.Add(PackDataFile(noDop, 0x01 | 0x04, 3, 0));

    fixtures::Security intraday = Listed(3, "INTRADAY", "ID", 0);
    intraday.DataFormat = 'I';
    intraday.Fields = fixtures::StandardFields(7, true);
    intraday.Bars = fixtures::MakeIntradayBars(40, 2003, 1, 2, 900);
    seeds.Add(PackDataFile(intraday, 0, 16, 15343));

    fixtures::Security cut = Listed(4, "CUT", "CUT", 12);
    // The header claims more records than the 12 bars written, and the three trailing bytes are
    // less than one record.
    cut.HeaderLastRecord = 40;
    cut.TrailingBytes = {0x11, 0x22, 0x33};
    seeds.Add(PackDataFile(cut, 0, 5, 0));

    fixtures::Security wide = Listed(5, "WIDE", "WIDE", 0);
    // Raw records take the place of bars: 19 floats of 4 bytes make the record length of 76, while
    // only three fields are described.
    wide.Records = {std::vector<float>(19, 950315.0F), std::vector<float>(19, 950316.0F)};
    wide.Fields = {{Field::Date, 0, 0}, {Field::Close, 0, 0}, {Field::OI, 0, 0}};
    wide.RecordLength = 76;
    wide.FieldCount = 19;
    seeds.Add(PackDataFile(wide, 0, 1, 0));

    fixtures::Security padded = Listed(6, "PADDED", "PAD", 8);
    padded.RecordLength = 32;  // 7 fields in 8-field records
    // The text names six fields in mixed letter case, as FieldCount says, although the 32-byte
    // records have room for eight.
    padded.DopText =
        "\"Date\",0,0\r\n\"open\",4,4\r\n\"HIGH\",4,4\r\n\"LOW\",4,4\r\n\"CLOSE\",4,4\r\n\"VOLUME\",0,0\r\n";
    padded.FieldCount = 6;
    seeds.Add(PackDataFile(padded, 0, 400, 0));

    fixtures::Security empty = Listed(7, "EMPTY", "EMPTY", 0);
    empty.HeaderLastRecord = 1;
    seeds.Add(PackDataFile(empty, 0, 400, 100));

    fixtures::Security tooWide = Listed(8, "TOO WIDE", "TW", 2);
    // One field more than the WIDE seed: 20 floats of 4 bytes are 80 bytes.
    tooWide.FieldCount = 20;
    tooWide.RecordLength = 80;
    seeds.Add(PackDataFile(tooWide, 0, 400, 0));
}

// The packing of the index target: MASTER, EMASTER, XMASTER, a data file, the key, the flags.
std::vector<std::uint8_t> PackIndexes(const fixtures::Portfolio& portfolio, int dataFileNumber,
                                      const std::string& key, std::uint8_t flags) {
    fixtures::TempDir dir;
    fixtures::WritePortfolio(dir.Path(), portfolio);
    // A missing file gives an empty chunk, so a portfolio without some index still packs in the
    // right order.
    auto bytes = [&](const std::string& name) {
        const fs::path path = dir / name;
        return fs::exists(path) ? fuzzing::ReadBytes(path) : std::vector<std::uint8_t>{};
    };
    std::vector<std::uint8_t> input;
    fuzzing::AppendChunk(input, bytes("MASTER"));
    fuzzing::AppendChunk(input, bytes("EMASTER"));
    fuzzing::AppendChunk(input, bytes("XMASTER"));
    // Numbers up to 255 have a DAT file and higher ones an MWD file. Only the upper-case name is
    // looked up, so a portfolio written in lower case could lose its data file here.
    const char* extension = dataFileNumber > 255 ? "MWD" : "DAT";
    fuzzing::AppendChunk(
        input, bytes(fixtures::SecurityFileName(dataFileNumber, extension, fixtures::NameCase::Upper)));
    fuzzing::AppendChunk(input, key);
    const std::uint8_t flagBytes[] = {flags};
    fuzzing::AppendChunk(input, flagBytes);
    return input;
}

void PortfolioIndexSeeds(const fs::path& out) {
    SeedWriter seeds(out / "portfolio_index");
    seeds.Add(PackIndexes(fixtures::ModernPortfolio(6, 4, 5), 257, "X257", 0));
    seeds.Add(
        PackIndexes(fixtures::ModernPortfolio(6, 4, 5), 3, "security 3 with a long name of its own", 0x08));
    seeds.Add(PackIndexes(fixtures::ModernPortfolio(3, 2, 5), 1, "@258", 0x01));  // EMASTER stands in
    seeds.Add(PackIndexes(fixtures::ModernPortfolio(0, 5, 5), 260, "EXTENDED SECURITY 259", 0x03));

    fixtures::Portfolio damaged = fixtures::ModernPortfolio(5, 5, 3);
    // The counts of all three indexes are set apart from what they hold, one extended security
    // takes a number below 256, and one symbol differs between MASTER and EMASTER. std::get throws
    // if the entry is not a security, which ends the run through the handler in main.
    damaged.EntryCount = 9;
    damaged.Emaster.RecordCount = 300;
    damaged.Xmaster.RecordCount = 7;
    damaged.Extended[1].IndexPatches[12] = 'Q';
    damaged.Extended[2].FileNumber = 3;
    std::get<fixtures::Security>(damaged.Entries[1]).EmasterSymbol = "OTHER";
    seeds.Add(PackIndexes(damaged, 256, "S2", 0));

    fixtures::Portfolio stub = fixtures::ModernPortfolio(2, 2, 3);
    // XMASTER is cut to 12 bytes, and a sub-directory entry is added without a portfolio of its
    // own.
    stub.Xmaster.CutTo = 12;
    stub.AddSubDirectory("SUB");
    seeds.Add(PackIndexes(stub, 2, "@2", 0));
}

// A portfolio packed as the health check's input: its indexes, the data file of security fileNumber,
// its DOP, and the flags.
std::vector<std::uint8_t> PackHealthCheck(const fixtures::Portfolio& portfolio, int fileNumber,
                                          std::uint8_t flags) {
    fuzzing::ScratchDir scratch;
    const fs::path directory = scratch.Fresh() / "seed";
    fixtures::WritePortfolio(directory, portfolio);
    auto bytes = [&](const std::string& name) {
        return fs::exists(directory / name) ? fuzzing::ReadBytes(directory / name)
                                            : std::vector<std::uint8_t>{};
    };
    std::vector<std::uint8_t> input;
    // These chunks must follow the order in which the health check target reads them. There is no
    // key chunk, unlike in PackIndexes, so the two packings cannot stand in for each other.
    for (const char* index : {"MASTER", "EMASTER", "XMASTER"}) {
        fuzzing::AppendChunk(input, bytes(index));
    }
    const char* extension = fileNumber > 255 ? "MWD" : "DAT";
    fuzzing::AppendChunk(input,
                         bytes(fixtures::SecurityFileName(fileNumber, extension, fixtures::NameCase::Upper)));
    fuzzing::AppendChunk(input,
                         bytes(fixtures::SecurityFileName(fileNumber, "DOP", fixtures::NameCase::Upper)));
    const std::uint8_t flagBytes[] = {flags};
    fuzzing::AppendChunk(input, flagBytes);
    return input;
}

void HealthCheckSeeds(const fs::path& out) {
    SeedWriter seeds(out / "health_check");
    // An undamaged portfolio with the DOP written and repair asked for.
    seeds.Add(PackHealthCheck(fixtures::ModernPortfolio(3, 2, 8), 1, 0x03));
    fixtures::Portfolio damaged = fixtures::ModernPortfolio(3, 2, 8);
    auto& bars = std::get<fixtures::Security>(damaged.Entries[0]).Bars;
    // The order of these edits matters, as the insertion moves the later bars up by one. Calling
    // the original bars b0 to b7, the result is b0 b1 b5 b3 b3 b4 b2 b6 b7, so the high below its
    // low lands on b2 and the zero close on b6.
    std::swap(bars[2], bars[5]);
    bars.insert(bars.begin() + 4, bars[3]);
    bars[6].High = bars[6].Low - 1;
    bars[7].Close = 0;
    // The header's last record and the entry's last date are now both out of step with the bars.
    std::get<fixtures::Security>(damaged.Entries[0]).HeaderLastRecord = 7;
    std::get<fixtures::Security>(damaged.Entries[0]).LastDate = bars[1].Date;
    // The same damage is packed twice: first with the DOP at spike factor 3, then without it at
    // 1.5.
    seeds.Add(PackHealthCheck(damaged, 1, 0x03));
    seeds.Add(PackHealthCheck(damaged, 1, 0x06));
    fixtures::Portfolio intraday;
    fixtures::Security tick = Listed(1, "TICK", "TICK", 0);
    tick.Fields = fixtures::StandardFields(7, true);
    tick.DataFormat = 'I';
    tick.Bars = fixtures::MakeIntradayBars(12);
    // Swapping two neighbours puts the bars out of time order.
    std::swap(tick.Bars[3], tick.Bars[4]);
    intraday.Add(tick);
    seeds.Add(PackHealthCheck(intraday, 1, 0x03));
}

void RewriteSeeds(const fs::path& out) {
    SeedWriter seeds(out / "rewrite_series");
    // These inputs come already packed, so they are written as they are.
    for (const std::vector<std::uint8_t>& input : fuzzing::RewriteSeedInputs()) {
        seeds.Add(input);
    }
}

}  // namespace

// Returns 2 for wrong usage and 1 when a step throws; seeds written before the failure stay on
// disk. Each function fills its own sub-directory, so their order does not matter.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    try {
        const fs::path out = argv[1];
        MasterTreeSeeds(out);
        CsvSeeds(out);
        JournalSeeds(out);
        FieldLayoutSeeds(out);
        DataFileSeeds(out);
        PortfolioIndexSeeds(out);
        RewriteSeeds(out);
        HealthCheckSeeds(out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
