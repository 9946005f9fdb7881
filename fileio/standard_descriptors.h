// Keeps descriptors 0, 1 and 2 from being handed out to files a program
// opens: a program started with them closed would otherwise write its console
// text into its own output file.
#ifndef BRENVO_FILEIO_STANDARD_DESCRIPTORS_H
#define BRENVO_FILEIO_STANDARD_DESCRIPTORS_H

namespace brenvo::fileio {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Call first
// thing in main, before any file is opened.
void open_closed_standard_descriptors();

}  // namespace brenvo::fileio

#endif
