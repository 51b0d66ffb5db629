/*
 * Asks for one file name, through the installed prompter when there is one, otherwise through a Qt
 * dialog that runs until the user closes it.
 */
#include "DvdGui/common/FileNamePrompt.h"

#include "DvdGui/common/AppServices.h"
#include <QFileDialog>
#include <QStringList>

#include <utility>

std::string PromptFileName(QWidget* parent, const std::string& caption, const std::string& filter,
                           const std::string& defaultExtension, bool open) {
  if (AppServices().fileNamePrompter) return AppServices().fileNamePrompter(caption, open);
  // "Name (*.a)|*.a|Other (*.b)|*.b||": the names are every other field.
  QStringList names;
  const QStringList fields = QString::fromStdString(filter).split('|');
  // "A (*.a)|*.a||" splits into four fields: index 0 is taken as a name, index 2 is empty and
  // skipped.
  for (int i = 0; i + 1 < fields.size(); i += 2)
    if (!fields[i].isEmpty()) names << fields[i];
  QFileDialog dialog(parent, QString::fromStdString(caption));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(names);
  dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Opening needs a file that exists; saving also accepts a new name.
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
  return dialog.selectedFiles().front().toStdString();
}
