# Release archive: filled in with the release work.
