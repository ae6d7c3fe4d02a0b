// The engine runs a document-created script in every frame too; ours belong to the top
// document only. The script is put in place of the line below.
if (window === window.top) {
//@SCRIPT@
}
