#pragma once
// The note templates the server ships (built in from data/templates/: the movie note's template
// and its orphan-tags include), and their installation into the settings folder's "templates/"
// folder: a template not there yet is written, the owner's own copy is never replaced. Main
// thread, at start-up before the forms are made; touches only files.

// Writes every shipped template missing from the templates folder (made with its missing
// levels); answers how many were written. A file that cannot be written raises
// "(installShippedNoteTemplates) Unable to create the file: " and its path.
int installShippedNoteTemplates();
