// Store settings: placeholder.
function initSettings() {}
function closeSettingsModal() { document.getElementById('settingsModal').classList.remove('show'); }
