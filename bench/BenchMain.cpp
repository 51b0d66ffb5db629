// quillmoor-bench <measurement> [arguments]: runs one speed measurement and prints its results.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/Bench.h"

namespace {

// Picks a measurement by the first command-line argument and runs it. main goes through kCommands,
// hands the matching function the arguments after the name and returns its result as the exit
// code. Usage prints from the same table, so one new row makes a measurement both callable and
// listed.
struct CBenchCommand {
  const char* name;
  // Gets the arguments without program and measurement name, and has to check their number itself,
  // as main does not.
  int (*run)(const BenchArgs& args);
  // Where a measurement takes arguments, they open the text, up to the colon; Usage prints it as
  // it stands.
  const char* description;
};

// Add a line here for each new measurement.
const CBenchCommand kCommands[] = {
    {"idct", RunIdctBench, "inverse DCT variants, speed relative to Ref_iDCT"},
    {"decode-audio", RunDecodeAudio, "FILE OUT.wav: decode the first audio stream to 16-bit WAV"},
    {"mpeg-audio", RunMpegAudioBench, "MPEG audio decoding, speed relative to ffmpeg's decoder"},
    {"decode-video", RunDecodeVideo, "FILE [OUT]: decode a VOB's video to raw yuv420p frames (no OUT: time only)"},
    {"mpeg-video", RunMpegVideoBench, "MPEG-2 video decoding, speed relative to ffmpeg and libmpeg2"},
    {"vob-scan", RunVobScanBench,
     "[FOLDER [MB [CELLS]]]: exact scan against a sequential read, open against libdvdread, cell copies"},
    {"import-export", RunImportExportBench,
     "SRC DST: import and export of the disc in SRC, against cp -r of its folder and cp -r with sync"},
    {"check", RunCheckBench, "DISC_FOLDER: the structure checker over an imported disc, against the import time"},
    {"vob-export", RunVobExportBench,
     "[FOLDER [MB]]: export of a title domain's cells against a plain copy of the same VOB bytes"},
    {"disc-model", RunDiscModelBench,
     "[FOLDER [CELLS [SETS [VOBU_SECTORS [VOBUS]]]]]: import, undo snapshot, edit, project save and load of a generated disc"},
    {"project-save", RunProjectSaveBench,
     "[CELLS]: the project save with its read-back against the same save without it (65,535 cells)"},
    {"project-save-round", RunProjectSaveRound,
     "CELLS plain|read-back FOLDER: one round of project-save: import, one save into FOLDER, its seconds"},
    {"import", RunImportCommand, "DISC: imports the disc and ends (a whole process to time from outside)"},
    {"drop-export", RunDropExportBench,
     "[DISC [DST]]: import, delete audio track 2 and export, against cp -r with sync and the unedited export"},
    {"nav-reach", RunNavReachBench,
     "[VOBUS [DST]]: export of a cell whose NAV packs point to its last VOBU, against the same cell pointing nowhere"},
    {"copy-disc", RunCopyDiscCommand,
     "SRC DST [AUDIO_TRACK]: imports the disc in SRC, [deletes the audio track,] exports it into DST/VIDEO_TS and ends"},
    {"scan", RunScanCommand, "DISC: imports the disc, counts the streams of every VOBU and ends"},
    {"dvdread-nav", RunDvdReadNavCommand, "DISC: libdvdread reading every IFO and every title VOBU's NAV pack"},
    {"navplay", RunNavPlay,
     "[-c] [-v] [-a N] [-k KEYS] [-n STATES] [-s SEED] PATH: the disc's navigation run headless, a line per cell, button, key"},
};

// The list goes to standard output, and 2 is the code for a call that names no known measurement.
int Usage() {
  std::printf("usage: quillmoor-bench <measurement> [arguments]\n\nmeasurements:\n");
  // The width of 12 only pads: a longer name such as project-save-round is printed whole and
  // pushes its description to the right.
  for (const CBenchCommand& c : kCommands) std::printf("  %-12s %s\n", c.name, c.description);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the loop: without an argument argv[1] is null, which strcmp must not be
  // given.
  if (argc < 2) return Usage();
  for (const CBenchCommand& c : kCommands) {
    // The whole name has to match, so import does not select import-export. For "check DISC" argc
    // is 3 and the range holds DISC alone; with no further argument both ends are equal and the
    // list is empty.
    if (std::strcmp(argv[1], c.name) == 0) return c.run(BenchArgs(argv + 2, argv + argc));
  }
  // The complaint goes to standard error, apart from the list that follows it, so it is still seen
  // when the output is redirected.
  std::fprintf(stderr, "quillmoor-bench: no measurement named '%s'\n", argv[1]);
  return Usage();
}
