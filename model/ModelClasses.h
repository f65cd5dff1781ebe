// Makes every stored class known to the file reader by its class name, so that loading a net
// or pasting from the clipboard can create the objects named in the data.
#pragma once

// Adds the run-time classes of all stored model classes to ClassRegistry; safe to call again.
void RegisterModelClasses();
