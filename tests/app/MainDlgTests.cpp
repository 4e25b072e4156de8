// the main dialog's tests come with the dialog
