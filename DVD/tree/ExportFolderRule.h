#pragma once
// The rule that keeps an export away from the files discs are read from: the one judgement of a
// destination folder that the model's export and every export command of the program make before
// they ask about, remove or write a file there.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/File.h"

class CDvd;

// What an export must not touch: folders and single files by path (as FindExportSourceClash takes
// them), and the files the open data sets read, by what they are (device and inode, taken from the
// open files), so that a folder renamed or moved while it is read is still the source.
struct CExportSources {
  CExportSources() = default;
  CExportSources(std::vector<std::string> given) : paths(std::move(given)) {}
  CExportSources(std::initializer_list<std::string> given) : paths(given) {}
  void Add(const CExportSources& other);

  std::vector<std::string> paths;
  std::vector<platform::FileIdentity> openFiles;
};

// What a disc is read from: the folders it was imported from (its IFOs, also when no title set has
// VOB material) and every file of its data sets, loose VOBs of data pools included; the program's
// own material (stock images, pictures made in memory, temporary files) left out. A folder the disc
// was imported from counts while its path holds one of the files the disc was read from or reads:
// once it holds none (the folder renamed and a new one made at its name, another disc copied there)
// it is no source, and the disc's files are found where they went. A data set's file is named where
// its open descriptor finds it: by the path it was opened with while that path still leads to it,
// else where it lies now.
CExportSources GetDiscSources(const CDvd& dvd);
// The same for every registered data set of the program (another project's disc, a data pool): the
// folder of a VMG or title set, the path of a loose file, or where their files lie now.
CExportSources GetOpenDataSetSources();

// An entry of a folder named like a disc file (IFO, BUP or VOB, in any case) that is no folder: a
// file, a link (also one that leads nowhere), a FIFO or a device. What a disc folder is read from,
// and what an export asks about removing.
bool IsDiscFileEntry(const std::filesystem::directory_entry& entry);
// What the disc file entries of the folder (IsDiscFileEntry) are, links followed; those that lead
// nowhere left out.
std::vector<platform::FileIdentity> DiscFileIdentities(const std::string& folder);

// Why an export into folder would touch a file that is read from, in the words the user is shown;
// empty when the folder may take the export. The paths of sources are what is read: folders (each
// with its IFO, BUP and VOB files, whatever they are: files, links, dangling links) and single files
// (a loose VOB of a data pool). Refused, in this order:
// - the folder is a source folder: it holds a source file, which replacing or removing the disc
//   files there would destroy;
// - the folder lies inside a source folder;
// - a source file leads, links followed, to a name directly in the folder, where a file written or
//   removed would be the one the disc reads;
// - an IFO, BUP or VOB entry of the folder is the only name of a file an open data set reads (its
//   device and inode), so removing or replacing it would lose that file, whatever path the data set
//   remembers.
// Folders are compared as the same device and inode, so another spelling, a symbolic link or a bind
// mount of a folder is that folder. A folder that only holds a source folder is fine (an export
// writes no sub-folders), and so is one that holds another name (a link, a hard link) of a source
// file: the export replaces such a name by a new file, and removing it leaves the file the disc
// reads where it is.
std::string FindExportSourceClash(const std::string& folder, const CExportSources& sources);
